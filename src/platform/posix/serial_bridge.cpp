// The POSIX host's serial bridge: the loopback listener and the emulator's
// configuration in a sealed memory file that no directory holds.
#include "platform/serial_bridge.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dosbox_serial_config.hpp"
#include "platform/posix/host.hpp"
#include "platform/posix/sock_diag.hpp"

#ifndef MFD_CLOEXEC
#define MFD_CLOEXEC 0x0001U
#endif
#ifndef MFD_ALLOW_SEALING
#define MFD_ALLOW_SEALING 0x0002U
#endif

namespace zentu {
namespace {

// The seals that make the file's contents final: no write, no change of
// size, and no seal taken off or added after them.
constexpr int final_seals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;

// A listening socket on 127.0.0.1 at a port the system chooses, with the
// largest backlog the system gives (a flood of connections fills it no
// sooner than the relay empties it), never blocking; -1 and errno on
// failure.
int listen_loopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t size = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// A memory file that can be sealed, close-on-exec, above the standard
// streams; -1 and errno on failure. The system call itself, so that a C
// library without its wrapper serves as well.
int sealable_memory_file() {
#ifdef SYS_memfd_create
  const int fd = static_cast<int>(
      ::syscall(SYS_memfd_create, "zentu-dosbox.conf", MFD_CLOEXEC | MFD_ALLOW_SEALING));
#else
  errno = ENOSYS;
  const int fd = -1;
#endif
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  // A standard stream was closed: the runner's own 0, 1 or 2 would take it.
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int e = errno;
  ::close(fd);
  errno = e;
  return moved;
}

// Continues after short writes: if 100 of 300 bytes are taken, the next call starts at byte 100
// with 200 left. A write of 0 bytes counts as failure, which keeps the loop from spinning.
bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The configuration for port in a sealed memory file; -1 and errno on
// failure.
int sealed_configuration(std::uint16_t port) {
  char text[dosbox_serial_config_size];
  const std::size_t n = dosbox_serial_config(port, text);
  const int fd = sealable_memory_file();
  if (fd < 0) return -1;
  errno = 0;
  if (write_all(fd, text, n) && ::fcntl(fd, F_ADD_SEALS, final_seals) == 0) return fd;
  const int e = errno != 0 ? errno : EIO;
  ::close(fd);
  errno = e;
  return -1;
}

}  // namespace

HostError PosixHost::open_serial_bridge(SerialBridge& out) {
  if (bridge_listener_ >= 0 || bridge_config_ >= 0) close_serial_bridge(out);
  out = SerialBridge{};
  std::uint16_t port = 0;
  const int listener = listen_loopback(port);
  if (listener < 0) return host_error_from_errno(errno);
  // Without sock_diag no connection could be told the runner's.
  const int diag = SockDiag::open_socket();
  if (diag < 0) {
    const int e = errno;
    ::close(listener);
    return host_error_from_errno(e);
  }
  bridge_diag_ = diag;
  const int config = sealed_configuration(port);
  if (config < 0) {
    const HostError failed = host_error_from_errno(errno);
    ::close(listener);
    ::close(bridge_diag_);
    bridge_diag_ = -1;
    return failed;
  }
  std::snprintf(out.config_path, sizeof out.config_path, "/proc/self/fd/%d", config);
  bridge_listener_ = listener;
  bridge_config_ = config;
  out.open = true;
  out.port = port;
  return {};
}

void PosixHost::close_serial_bridge(SerialBridge& bridge) {
  if (bridge_listener_ >= 0) ::close(bridge_listener_);
  if (bridge_diag_ >= 0) ::close(bridge_diag_);
  bridge_diag_ = -1;
  if (bridge_config_ >= 0) ::close(bridge_config_);
  bridge_listener_ = bridge_config_ = -1;
  bridge.open = false;
}

HostError PosixHost::check_serial_bridge() {
  // What the run would open, opened and closed again at once.
  SerialBridge bridge;
  const HostError failed = open_serial_bridge(bridge);
  close_serial_bridge(bridge);
  return failed;
}

}  // namespace zentu
