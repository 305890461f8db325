// The serial bridge's relay on POSIX: while the runner runs, the bytes of
// the caller's standard input go to the one connection accepted on the
// listener, and the connection's bytes to the caller's standard output, all
// unchanged (but for a caller's CR NUL made CR when asked). One poll loop in the calling thread; it sleeps in poll while
// nothing moves.
//
// Connections: at each wake-up the listener is accepted from until it has
// no more (a backlog's worth at most, so the loop stays responsive), and
// each connection is checked (PeerCheck); one that is not the runner's is
// closed unread and told to the watch (a storm of them as one count a
// second); the listener is closed once the runner's is accepted. Input read
// before that waits (up to the buffer) and goes to the game once
// connected.
//
// The end: when the runner ends first, what the connection still holds is
// written to the caller. When the caller hangs up (end of input, SIGHUP
// through the wakeup pipe, a failed read, EIO from a terminal among them, or
// a failed write), the connection and the listener are closed, the runner
// gets grace milliseconds to end by itself, then SIGTERM, then SIGKILL grace
// milliseconds later. Returns once the runner has ended (not reaped:
// waitid with WNOWAIT sees it).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include "platform/serial_bridge.hpp"

namespace zentu {

struct RelayEnds {
  int caller_in = 0;
  int caller_out = 1;
  int listener = -1;  // closed by the relay
  int diag = -1;      // a NETLINK_SOCK_DIAG socket (closed by the relay), or -1
  int wakeup = -1;    // read end of the hang-up pipe, or -1
  pid_t runner = 0;
  int grace_ms = 5000;
  bool cr_nul = false;          // the caller's CR NUL goes to the game as CR (CrNulFilter)
  RelayWatch* watch = nullptr;  // told each event as it happens, or none
};

void relay_serial(const RelayEnds& ends, RelayReport& report);

// A terminal on fd in raw mode for the relay: no echo, no line editing, no
// signals from keys, no translation either way. Restored by leave() and by
// a run-ending signal (signals.cpp). Does nothing when fd is no terminal.
class RawTerminal {
 public:
  explicit RawTerminal(int fd);
  ~RawTerminal() { leave(); }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  bool raw() const { return raw_; }
  void leave();

 private:
  int fd_;
  bool raw_ = false;
  termios saved_{};
};

}  // namespace zentu
