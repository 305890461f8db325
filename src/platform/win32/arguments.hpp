// The program's arguments and variables on Windows in code page 437, taken
// from the wide strings the system keeps (the C runtime's narrow argv and
// getenv use the machine's ANSI code page instead). A character that code
// page 437 lacks becomes '?', as a DOS program would have seen some byte.
#pragma once

#include <cstddef>

namespace zentu {

// A Windows command line holds at most 32767 characters: every argument
// and its terminator fit, however the line is split.
inline constexpr std::size_t windows_command_line_limit = 32767;

struct Cp437Arguments {
  static constexpr std::size_t max_count = windows_command_line_limit / 2 + 1;
  static constexpr std::size_t text_size = 2 * windows_command_line_limit + 2;
  char* argv[max_count + 1] = {};
  int argc = 0;
  char text[text_size] = {};
};

// wargv as wmain receives it. False (out empty) only when the arguments do
// not fit, which a Windows command line cannot cause.
bool cp437_arguments(int argc, const wchar_t* const* wargv, Cp437Arguments& out);

// The variable's value in code page 437 into out; false when it is unset or
// does not fit in size bytes with its terminator.
bool cp437_variable(const wchar_t* name, char* out, std::size_t size);

}  // namespace zentu
