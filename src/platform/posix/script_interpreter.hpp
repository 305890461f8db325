// The interpreter a script names in its "#!" line, read as the kernel reads
// it: the first bytes of the file, "#!", blanks, then the interpreter's
// path up to a blank or the line end (what follows is its one argument).
// No system call is made here.
#pragma once

#include <cstddef>

namespace zentu {

// The bytes of a script's head the kernel reads (BINPRM_BUF_SIZE).
inline constexpr std::size_t script_head_size = 256;
// Interpreters in a row that a program may start through (the kernel's
// BINPRM_MAX_RECURSION); one more is refused.
inline constexpr int max_interpreters = 4;

enum class ScriptHead {
  not_a_script,    // no "#!" at the start
  interpreter,     // out holds the interpreter's path
  no_interpreter,  // "#!" with no path, or one that does not end in the head
};

// Reads the size bytes at head (at most script_head_size are looked at);
// out (size out_size, at least script_head_size) takes the interpreter's
// path.
ScriptHead script_interpreter(const char* head, std::size_t size, char* out, std::size_t out_size);

// Whether an interpreter path names env (its last component is "env"),
// which finds the program it starts on PATH.
bool is_env_interpreter(const char* path);

}  // namespace zentu
