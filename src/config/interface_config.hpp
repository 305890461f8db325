// The program's own 13-line configuration "zentu.cfg", and the rule by which
// a configured path switches its output off.
#pragma once

#include "text/dos_text_reader.hpp"
#include "text/field_limits.hpp"

namespace zentu {

struct InterfaceConfig {
  FieldText<system_name_chars> system_name = {};
  FieldText<sysop_name_chars> sysop_name = {};
  FieldText<config_path_chars> note_path = {};
  FieldText<note_text_chars + 1> note_text = {};  // its line end, when it had one
  FieldText<config_path_chars> ranks_plain_path = {};
  FieldText<config_path_chars> ranks_ansi_path = {};
  FieldText<config_path_chars> info_plain_path = {};
  FieldText<config_path_chars> info_ansi_path = {};
  FieldText<config_path_chars> fame_plain_path = {};
  FieldText<config_path_chars> fame_ansi_path = {};
  FieldText<frame_text_chars> bulletin_start_text = {};
  FieldText<frame_text_chars> bulletin_end_text = {};
};

// The values of the configuration read from in; a file that ends early
// leaves the later fields empty.
InterfaceConfig read_interface_lines(TextReader& in);
// True when the path begins with N and O, in either case.
bool is_disabled_path(const char* path);

}  // namespace zentu
