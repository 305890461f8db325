// Whose a loopback connection is, told from Linux's /proc: the connecting
// socket's entry in /proc/net/tcp gives its uid and inode, and the
// descriptors of the runner and its descendants (/proc/PID/fd) show
// whether one of them holds that socket. Where /proc cannot tell, the
// answer is a refusal with that reason, never a guess.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/serial_bridge.hpp"

namespace zentu {

// The verdict on the connection accepted as fd from the listener: none
// when its other end is a socket of the running user's, held by runner or a
// process descended from it. refusal.port is the connection's own port.
RelayRefusal check_peer(int fd, pid_t runner);

}  // namespace zentu
