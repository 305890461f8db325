// The command template that starts DOS programs through an emulator
// (ZENTU_RUNNER): the template split into words, and the argument vector
// made from those words for one program.
//
// Words are separated by blanks (space or tab). A pair of double quotes keeps
// blanks inside one word; \" stands for a double quote, inside quotes or out;
// every other byte, a backslash not followed by a double quote included,
// stands for itself. There is no other quoting and no shell. Then in every
// word {dir}, {dosdir}, {program}, {tail}, {serial}, {port} and {socket} are
// replaced by their values; a replaced value is not looked at again, and
// other braces stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zentu {

// Words of a template, the runner's name counted.
inline constexpr std::size_t runner_max_words = 32;
// Bytes of a template's words, each with its terminator.
inline constexpr std::size_t runner_template_size = 1024;
// Bytes of the argument vector's words after the values are put in, each with
// its terminator: room for a long host directory in several words.
inline constexpr std::size_t runner_command_size = 16384;

enum class RunnerProblem : std::uint8_t {
  none,
  unset,              // the template is empty: no runner
  no_first_word,      // only blanks, or an empty first word: no runner named
  unbalanced_quote,   // a double quote without its closing one
  too_many_words,     // more than runner_max_words words
  template_too_long,  // the words do not fit in runner_template_size
  command_too_long,   // the words with the values put in do not fit
  no_socket,          // {socket} in a word, and the caller has no socket
  socket_refused,     // {socket} in a word, and the caller's handle is no socket
};

// What is wrong, as a short text for the log and the check mode; "" for none.
const char* runner_problem_text(RunnerProblem problem);

// A template split into words, placeholders not yet replaced.
struct RunnerWords {
  char text[runner_template_size];
  std::uint16_t start[runner_max_words];  // offset of each word in text
  std::size_t count = 0;
};

RunnerProblem split_runner_template(std::string_view text, RunnerWords& out);

// The values put in for the placeholders.
struct RunnerPlaces {
  std::string_view dir;      // the game's host directory
  std::string_view dosdir;   // its DOS path, for example C:\KDV
  std::string_view program;  // the program's file name as found, for example KDV.EXE
  std::string_view tail;     // the command tail with its leading blank
  std::string_view serial;   // the serial bridge's emulator configuration file
  std::string_view port;     // the serial bridge's loopback port, in decimal
  // The caller's DOOR32.SYS socket handle in decimal; "" when there is none,
  // and then a word with {socket} makes no command.
  std::string_view socket;
};

// Whether a word of the template holds {serial} or {port}: the runner is
// then started through the serial bridge.
bool uses_serial_bridge(const RunnerWords& words);

// The argument vector for a start: argv[0] to argv[count - 1] point into
// text, argv[count] is null. A copy points into its own text.
struct RunnerCommand {
  RunnerCommand() = default;
  RunnerCommand(const RunnerCommand& other) { *this = other; }
  RunnerCommand& operator=(const RunnerCommand& other);

  char text[runner_command_size];
  char* argv[runner_max_words + 1] = {};
  std::size_t count = 0;
};

RunnerProblem build_runner_command(const RunnerWords& words, const RunnerPlaces& places,
                                   RunnerCommand& out);

// command with its first word replaced by program (the runner as the host
// found it), the other words as they are; command_too_long when that does
// not fit, no_first_word when command has no words.
RunnerProblem with_program(const RunnerCommand& command, std::string_view program,
                           RunnerCommand& out);

// Both steps: the template split, then the values put in.
RunnerProblem runner_command(std::string_view text, const RunnerPlaces& places, RunnerCommand& out);

}  // namespace zentu
