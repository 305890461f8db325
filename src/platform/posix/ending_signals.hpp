// The signals that would end the process and can be caught: the handler
// takes every one of them, removes the temporary files, and then ends the
// process by the same signal, so that whoever waits for it sees how it
// ended. SIGPIPE and SIGXFSZ are ignored instead: a vanished reader and a
// file-size limit are write errors like a full disk.
#pragma once

#include <cstddef>

namespace zentu {

// Room for every such signal, the real-time ones included.
inline constexpr std::size_t max_ending_signals = 64;

// Fills out with the signals to handle (SIGHUP among them; whether it ends
// a run is the handler's choice) and gives their number.
std::size_t ending_signals(int (&out)[max_ending_signals]);
// Whether sig is one of them.
bool is_ending_signal(int sig);
// SIGPIPE and SIGXFSZ ignored.
void ignore_write_error_signals();
// Ends the process by sig as its default action would: the default
// disposition restored, sig unblocked and raised. Async-signal-safe.
[[noreturn]] void end_by_signal(int sig);

}  // namespace zentu
