// Signal handling of the POSIX host: a vanished terminal never ends the run,
// a signal that ends it first ends the game (or runner) still running and
// removes the temporary files, and while the game runs the signals sent to
// this process are passed on to the game.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <csignal>

namespace zentu {

// Temporary files that a run-ending signal removes before the process ends.
inline constexpr int temp_file_slots = 8;

// How long a game (or runner) has to end after SIGTERM when the run ends by
// a signal, and again after SIGKILL.
inline constexpr int child_grace_ms = 5000;

// SIGPIPE and SIGXFSZ ignored (write errors), SIGCHLD at its default, and
// the handler for every catchable signal that ends a process
// (ending_signals.hpp): while a game runs it sends SIGTERM to the
// game's process group (or the game alone when it shares this process's),
// waits up to child_grace_ms for the game's end, sends SIGKILL to what is
// left; then it removes the temporary files, restores the terminal, and ends
// the process by the same signal.
void install_signal_handling();

// Takes a slot for path (copied into static storage); -1 when all are taken.
// A replacement registers its file as /proc/self/fd/N/NAME, N the descriptor
// of the directory it holds, so the name never depends on a path that could
// change.
// Call with the signals blocked (SignalBlock) from the file's creation on.
int register_temp_file(const char* path);
// The path registered in slot, or nullptr when the slot is free.
const char* temp_file_path(int slot);
void forget_temp_file(int slot);

// A terminal whose modes a run-ending signal puts back as saved before the
// process ends; fd -1 forgets it. Call with the signals blocked.
void set_terminal_to_restore(int fd, const struct termios& saved);
void forget_terminal_to_restore();

// While fd is not -1, SIGHUP is the caller's hang-up: a byte is written to
// fd (a pipe's non-blocking end the relay polls) and the signal is passed on
// to no one.
void set_hang_up_wakeup(int fd);

// While child is not 0, the forwarded signals that another process sends
// (every one, when child leads a process group of its own: own_group) are
// passed on to child, or to its group, and do not end the run; a signal that
// ends the run ends child first. Call with the signals blocked.
void set_forward_target(pid_t child, bool own_group);

// Holds the handled signals back for its lifetime.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace zentu
