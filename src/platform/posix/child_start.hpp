// Starting a program as this process's child on POSIX: vfork, then in the
// child only async-signal-safe calls up to the exec. The child starts with
// every signal at its default and none blocked, in the directory given,
// with the streams given, and gets SIGKILL should this process end before
// it (PR_SET_PDEATHSIG on Linux: the last resort when this process was
// killed too hard to end it first). When it uses no terminal it leads a
// process group of its own, so that its whole tree can be ended together;
// one that reads or writes a terminal stays in this process's group, so
// that the terminal's job control (a key's signal, a stop and the shell's
// fg) treats the two as one job and its reads never stop it as a
// background job.
#pragma once

#include <sys/types.h>

namespace zentu {

struct ChildStart {
  const char* const* argv = nullptr;  // null-terminated; argv[0] the program's path
  const char* directory = nullptr;    // its working directory
  bool input_null = false;            // standard input from the null device
  int output = -1;                    // standard output and error to this descriptor
  bool output_null = false;           // with output -1: to the null device
  int inherited = -1;                 // a close-on-exec descriptor the child keeps
};

struct Child {
  pid_t pid = 0;           // 0 when not started
  int error = 0;           // errno of the failed start
  bool own_group = false;  // it leads a process group of its own (id pid)
};

// Whether a child started with these streams would use a terminal: one of
// its standard streams is this process's and a terminal.
bool child_uses_terminal(const ChildStart& start);

// Starts the child. Call with the handled signals blocked (SignalBlock):
// the child resets them before it unblocks them.
Child start_child(const ChildStart& start);

}  // namespace zentu
