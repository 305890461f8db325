// The POSIX host's serial bridge: the loopback listener and the emulator's
// configuration in a private temporary directory.
#include "platform/serial_bridge.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dosbox_serial_config.hpp"
#include "platform/host_path.hpp"
#include "platform/posix/host.hpp"
#include "platform/posix/sock_diag.hpp"

namespace zentu {
namespace {

constexpr const char* config_name = "dosbox.conf";
constexpr const char* directory_pattern = "zentu-serial-XXXXXX";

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

// The directory new temporary directories go in: TMPDIR when it is an
// absolute path, else /tmp.
const char* temporary_root() {
  const char* t = std::getenv("TMPDIR");
  return t != nullptr && t[0] == '/' ? t : "/tmp";
}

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

}  // namespace

HostError PosixHost::open_serial_bridge(SerialBridge& out) {
  out = SerialBridge{};
  if (bridge_listener_ >= 0) close_serial_bridge(out);
  char dir[host_path_size];
  if (!join_host_path(temporary_root(), directory_pattern, dir, sizeof dir) ||
      !join_host_path(dir, config_name, out.config_path, sizeof out.config_path))
    return {HostError::too_long, ENAMETOOLONG};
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
  HostError failed;
  {
    SignalBlock block;  // the names are registered before the files exist
    if (::mkdtemp(dir) == nullptr) {
      failed = host_error_from_errno(errno);
    } else {
      bridge_dir_slot_ = register_temp_directory(dir);
      join_host_path(dir, config_name, out.config_path, sizeof out.config_path);
      bridge_file_slot_ = register_temp_file(out.config_path);
      std::memcpy(bridge_dir_, dir, sizeof bridge_dir_);
      bridge_listener_ = listener;
    }
  }
  if (failed.failed()) {
    ::close(listener);
    ::close(bridge_diag_);
    bridge_diag_ = -1;
    return failed;
  }
  const int fd =
      ::open(out.config_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  char text[dosbox_serial_config_size];
  const std::size_t n = dosbox_serial_config(port, text);
  if (fd < 0 || !write_all(fd, text, n)) failed = host_error_from_errno(fd < 0 ? errno : EIO);
  if (fd >= 0 && ::close(fd) != 0 && !failed.failed()) failed = host_error_from_errno(errno);
  if (failed.failed()) {
    close_serial_bridge(out);
    return failed;
  }
  out.open = true;
  out.port = port;
  return {};
}

void PosixHost::close_serial_bridge(SerialBridge& bridge) {
  if (bridge_listener_ >= 0) ::close(bridge_listener_);
  bridge_listener_ = -1;
  if (bridge_diag_ >= 0) ::close(bridge_diag_);
  bridge_diag_ = -1;
  SignalBlock block;
  if (const char* file = temp_file_path(bridge_file_slot_)) ::unlink(file);
  if (bridge_dir_[0] != '\0') ::rmdir(bridge_dir_);
  forget_temp_file(bridge_file_slot_);
  forget_temp_directory(bridge_dir_slot_);
  bridge_file_slot_ = bridge_dir_slot_ = -1;
  bridge_dir_[0] = '\0';
  bridge.open = false;
}

HostError PosixHost::check_serial_bridge() {
  std::uint16_t port = 0;
  const int fd = listen_loopback(port);
  if (fd < 0) return host_error_from_errno(errno);
  ::close(fd);
  const int diag = SockDiag::open_socket();
  if (diag < 0) return host_error_from_errno(errno);
  ::close(diag);
  return {};
}

}  // namespace zentu
