// Whose a loopback connection is, told by Linux: one sock_diag query by the
// connection's exact addresses gives the connecting socket's uid and inode;
// one no open socket holds (inode 0: TIME_WAIT, closed), or a socket of
// another uid than the runner's (/proc/PID/status, read again for each
// such socket), is refused from that answer alone. Only
// then are the descriptors (/proc/PID/fd) of the runner and of its
// descendants looked at, walked downward from the runner through
// /proc/PID/task/TID/children, never through another process; where the
// kernel has no children files, the runner's own descriptors alone. Where
// the system cannot tell, the answer is a refusal with that reason, never
// a guess.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>

#include "platform/posix/sock_diag.hpp"
#include "platform/serial_bridge.hpp"

namespace zentu {

class PeerCheck {
 public:
  // diag_fd: a NETLINK_SOCK_DIAG socket to use (taken), or -1 to open one.
  explicit PeerCheck(pid_t runner, int diag_fd = -1) : runner_(runner), diag_(diag_fd) {}

  // Before a batch of connections: the runner's uid is read again when
  // one of them needs it.
  void look_at_runner() { runner_read_ = false; }
  // The verdict on a connection accepted as fd from peer on the listener's
  // port (host order), whose other end has not closed already: none when its other end is a socket of the runner's uid
  // held by the runner or a process descended from it. refusal.port is the
  // connection's own port.
  RelayRefusal check(int fd, const sockaddr_in& peer, std::uint16_t port);

 private:
  pid_t runner_;
  SockDiag diag_;
  void read_runner();
  bool runner_read_ = false;
  bool runner_known_ = false;
  std::uint32_t runner_uid_ = 0;
  int runner_code_ = 0;
};

}  // namespace zentu
