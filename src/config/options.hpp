// The leading options of the command line: the arguments that begin with
// "--", up to the first other argument or up to "--". A caller's value in a
// later argument is never an option. No abbreviations, no short forms.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/version.hpp"

namespace zentu {

enum class OptionProblem {
  none,
  unknown,          // not one of the options below, or not in its one form
  empty_drop_file,  // "--drop-file=" without a path
};

struct Options {
  // The PATH of "--drop-file=PATH": a drop file or the directory holding it.
  const char* drop_file = nullptr;
  bool check = false;
  bool help = false;
  bool version = false;
  // Index into argv of the first positional argument (argc when none): the
  // argument forms count only argv[first_positional] onwards.
  int first_positional = 1;
  OptionProblem problem = OptionProblem::none;
  // The argument that made the problem, as given.
  const char* problem_argument = nullptr;
};

// argv[0] is the program's own name. Parsing stops at the first problem.
// An option given twice takes its last value.
Options parse_options(int argc, const char* const* argv);

// Number of positional arguments: what the argument forms count.
inline int positional_count(const Options& options, int argc) {
  return argc - options.first_positional;
}

struct OptionHelp {
  std::string_view line;  // one line of --help, its line end included
};

// The lines --help shows after the usage lines, one per option.
inline constexpr OptionHelp option_help[] = {
    {"--drop-file=PATH  read the drop file PATH, or DOOR.SYS or DOOR32.SYS in directory PATH\n"},
    {"--check           report on the set-up; start nothing, write nothing\n"},
    {"--help            show this text\n"},
    {"--version         show the version\n"},
};

// The lines --help ends with, one per environment variable.
inline constexpr OptionHelp setting_help[] = {
    {"ZENTU_DRIVES=C=DIR,D=DIR  the host directory of each DOS drive\n"},
    {"ZENTU_LOG=PATH            append one line per event of a run to PATH\n"},
    {"ZENTU_RUNNER=TEMPLATE     start a DOS game with this command (DOSBox and the like)\n"},
    {"ZENTU_RUNNER_LOG=PATH     append the runner's output to PATH\n"},
    {"ZENTU_LINGER=SECONDS      wait after a usage text or an incorrect game path (default 2)\n"},
    {"ZENTU_SERIAL_CRNUL=1      the serial bridge passes a caller's CR NUL as CR\n"},
    {"ZENTU_DOOR32_NAME=alias   the name from DOOR32.SYS line 7 (alias), not 6 (real)\n"},
    {"ZENTU_WEB=DIR             write web pages and JSON of the bulletins to DIR\n"},
};

inline constexpr std::string_view version_line = "zentu " ZENTU_VERSION "\n";

}  // namespace zentu
