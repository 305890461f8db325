// The caller's data handed to the game, and its intake from the command line
// or from the DOOR.SYS drop file.
#pragma once

namespace zentu {

class TextReader;

struct LaunchArgs {
  char path[143 + 1] = {};
  char option[2 + 1] = {};
  char baud[5 + 1] = {};
  char port[1 + 1] = {};
  char time[7 + 1] = {};
  char first[59 + 1] = {};
  char last[29 + 1] = {};
  char extra[29 + 1] = {};
};

// Fields from arguments 1 to 8; arguments that are not there leave their
// fields empty. argv[0] is the program's own name.
void intake_command_line(LaunchArgs& args, int argc, const char* const* argv);
// port, baud, first and time from the opened drop file (which is closed),
// then path and option from arguments 1 and 2.
void intake_drop_file(LaunchArgs& args, TextReader& door_sys, int argc,
                      const char* const* argv);

}  // namespace zentu
