// The program's own 13-line configuration "zentu.cfg", and the rule by which
// a configured path switches its output off.
#pragma once

namespace zentu {

struct RunState;

struct InterfaceConfig {
  char system_name[49 + 1] = {};
  char sysop_name[29 + 1] = {};
  char note_path[79 + 1] = {};
  char note_text[28 + 1 + 1] = {};  // 28 characters and the line end
  char ranks_plain_path[79 + 1] = {};
  char ranks_ansi_path[79 + 1] = {};
  char info_plain_path[79 + 1] = {};
  char info_ansi_path[79 + 1] = {};
  char fame_plain_path[79 + 1] = {};
  char fame_ansi_path[79 + 1] = {};
  char bulletin_start_text[79 + 1] = {};
  char bulletin_end_text[79 + 1] = {};
};

// Reads "zentu.cfg" from the current directory; when it cannot be opened
// the run ends through the restore.
void read_interface_config(RunState& run);
// Fills the record from an opened configuration (which it does not close).
class TextReader;
void read_interface_lines(InterfaceConfig& config, TextReader& in);
// True when the path begins with N and O, in either case.
bool is_disabled_path(const char* path);

}  // namespace zentu
