// The serial bridge's relay on Windows: while the runner runs, the caller's
// bytes go to the one connection accepted on the listener, and the
// connection's bytes to the caller, all unchanged (but for a caller's CR NUL
// made CR when asked). One loop in the calling thread sleeps in
// WaitForMultipleObjects on the runner's process, the sockets' events
// (WSAEventSelect) and, for a caller on pipes or a console, the event of a
// thread blocked in ReadFile on the standard input.
//
// Connections: the listener's are accepted until WSAEWOULDBLOCK; one
// GetExtendedTcpTable snapshot serves each batch; an entry without an owner
// (PID 0) is refused, and a connection is the runner's when its owner is in
// the runner's job (IsProcessInJob; without a job, when it is the runner
// itself). Under wine, whose table names no owner for some, a process of
// the job that holds a socket of the connection's port is asked for instead
// (DuplicateHandle, getsockname). Every other connection is reset unread;
// refusals are told with their reasons four a second at most, the rest as a
// count once a second and before the accepted connection and the end.
//
// The end: when the runner ends first, what the connection still holds goes
// to the caller. When the caller hangs up (the socket closed or reset, end of
// input, a failed read or write), the connection is closed, the runner gets
// grace_ms to end, then its job (or, without one, the runner) is ended.
#pragma once

#include <winsock2.h>
// After Winsock's headers.
#include <windows.h>

#include "platform/serial_bridge.hpp"

namespace zentu {

struct Win32RelayEnds {
  SOCKET listener = INVALID_SOCKET;  // closed by the relay
  HANDLE runner = nullptr;           // the runner's process
  HANDLE job = nullptr;              // its job, or null
  // The caller: a socket (DOOR32.SYS), or else the standard handles.
  SOCKET caller_socket = INVALID_SOCKET;
  HANDLE caller_in = INVALID_HANDLE_VALUE;
  HANDLE caller_out = INVALID_HANDLE_VALUE;
  DWORD grace_ms = 5000;
  bool cr_nul = false;
  RelayWatch* watch = nullptr;  // told each event as it happens, or none
  // Called once the runner's connection is accepted (the runner has read
  // its configuration by then).
  void (*accepted)(void* context) = nullptr;
  void* accepted_context = nullptr;
};

void relay_serial(const Win32RelayEnds& ends, RelayReport& report);

// The console of the standard input and output put in raw mode (no line
// editing, no echo, Ctrl-C a byte) with code page 437 both ways; restored by
// leave(). Nothing when not wanted or the standard input is no console.
class RawConsole {
 public:
  explicit RawConsole(bool wanted);
  ~RawConsole() { leave(); }
  RawConsole(const RawConsole&) = delete;
  RawConsole& operator=(const RawConsole&) = delete;
  bool raw() const { return raw_; }
  void leave();

 private:
  bool raw_ = false;
  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  DWORD in_mode_ = 0;
  DWORD out_mode_ = 0;
  bool out_console_ = false;
  UINT in_cp_ = 0;
  UINT out_cp_ = 0;
};

}  // namespace zentu
