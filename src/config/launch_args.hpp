// The caller's data handed to the game, read from the command line or from
// the DOOR.SYS drop file.
#pragma once

#include "config/drop_file_fields.hpp"
#include "text/dos_text_reader.hpp"
#include "text/field_limits.hpp"

namespace zentu {

struct LaunchArgs {
  FieldText<path_chars> path = {};
  FieldText<option_chars> option = {};
  FieldText<baud_chars> baud = {};
  FieldText<port_chars> port = {};
  FieldText<time_chars> time = {};
  FieldText<first_chars> first = {};
  FieldText<last_chars> last = {};
  FieldText<extra_chars> extra = {};
  // The caller's DOOR32.SYS telnet socket handle ("" for none): for a
  // runner's {socket}, never part of the game's command line.
  char socket[socket_chars + 1] = {};
  // The host refused socket as no socket of this process (Host::check_socket):
  // {socket} then names none.
  bool socket_refused = false;
};

// Fields from arguments 1 to 8, each cut to its field; arguments that are
// not there leave their fields empty. argv[0] is the program's own name.
LaunchArgs intake_command_line(int argc, const char* const* argv);
// port, baud, first and time from the drop file's values, then path and
// option from arguments 1 and 2.
LaunchArgs intake_drop_fields(const DropFields& fields, int argc, const char* const* argv);
// The same, with the values read from a DOOR.SYS.
LaunchArgs intake_drop_file(TextReader& door_sys, int argc, const char* const* argv);

}  // namespace zentu
