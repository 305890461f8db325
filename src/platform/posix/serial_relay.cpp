// The relay's poll loop, the runner's end after a hang-up, and the raw terminal.
#include "platform/posix/serial_relay.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/cr_nul_filter.hpp"
#include "platform/posix/peer_check.hpp"
#include "platform/posix/signals.hpp"

namespace zentu {
namespace {

constexpr std::size_t relay_buffer_size = 4096;
// Without a process descriptor the runner's end is looked for this often.
constexpr int runner_poll_ms = 20;

// Bytes on their way one direction.
struct Pending {
  char bytes[relay_buffer_size];
  std::size_t from = 0;
  std::size_t to = 0;
  bool empty() const { return from == to; }
  bool full() const { return to == sizeof bytes; }
  void taken(std::size_t n) {
    from += n;
    if (from == to) from = to = 0;
  }
};

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

bool runner_ended(pid_t runner) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  return ::waitid(P_PID, static_cast<id_t>(runner), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == runner;
}

// Waits up to ms (forever when negative) for the runner's end.
bool wait_runner(pid_t runner, int pidfd, int ms) {
  for (int waited = 0;;) {
    if (runner_ended(runner)) return true;
    if (ms >= 0 && waited >= ms) return false;
    int step = ms < 0 ? -1 : ms - waited;
    if (pidfd < 0 && (step < 0 || step > runner_poll_ms)) step = runner_poll_ms;
    pollfd p{pidfd, POLLIN, 0};
    const int n = ::poll(&p, pidfd < 0 ? 0 : 1, step);
    if (n < 0 && errno != EINTR) return runner_ended(runner);
    if (step > 0) waited += step;  // close enough: an early wake-up only shortens nothing
    if (n > 0) return true;
  }
}

// The runner after a hang-up: its grace, then SIGTERM, then SIGKILL.
RunnerStop end_runner(pid_t runner, int pidfd, int grace_ms) {
  if (wait_runner(runner, pidfd, grace_ms)) return RunnerStop::by_itself;
  ::kill(runner, SIGTERM);
  if (wait_runner(runner, pidfd, grace_ms)) return RunnerStop::terminated;
  ::kill(runner, SIGKILL);
  wait_runner(runner, pidfd, -1);
  return RunnerStop::killed;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

class Relay {
 public:
  Relay(const RelayEnds& ends, RelayReport& report)
      : ends_(ends), report_(report), listener_(ends.listener), pidfd_(open_pidfd(ends.runner)) {}
  ~Relay() {
    close_fd(listener_);
    close_fd(connection_);
    close_fd(pidfd_);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  void run();

 private:
  void accept_one();
  void read_caller();
  void write_caller();
  void read_game();
  void write_game();
  void drain_game();
  bool hung_up() const { return hang_up_; }
  void hang_up(RelayEnd why) {
    if (hang_up_) return;
    hang_up_ = true;
    report_.end = why;
  }

  const RelayEnds& ends_;
  RelayReport& report_;
  int listener_;
  int pidfd_;
  int connection_ = -1;
  bool hang_up_ = false;
  bool input_over_ = false;
  Pending to_game_;
  Pending to_caller_;
  CrNulFilter cr_nul_;
};

void Relay::accept_one() {
  const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  const RelayRefusal verdict = check_peer(fd, ends_.runner);
  if (verdict.why != PeerRefusal::none) {
    if (report_.refused < relay_refusals_kept) report_.refusals[report_.refused] = verdict;
    ++report_.refused;
    ::close(fd);
    return;
  }
  report_.accepted = true;
  report_.accepted_port = verdict.port;
  connection_ = fd;
  close_fd(listener_);
}

void Relay::read_caller() {
  const ssize_t n =
      ::read(ends_.caller_in, to_game_.bytes + to_game_.to, sizeof to_game_.bytes - to_game_.to);
  if (n > 0) {
    std::size_t got = static_cast<std::size_t>(n);
    if (ends_.cr_nul) got = cr_nul_.apply(to_game_.bytes + to_game_.to, got);
    to_game_.to += got;
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  input_over_ = true;
  hang_up(n == 0 ? RelayEnd::input_ended : RelayEnd::read_failed);
}

void Relay::write_game() {
  const ssize_t n = ::send(connection_, to_game_.bytes + to_game_.from, to_game_.to - to_game_.from,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n > 0) {
    to_game_.taken(static_cast<std::size_t>(n));
    report_.to_game += static_cast<std::uint64_t>(n);
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  close_fd(connection_);  // the game's side is gone; the runner's end is awaited
}

void Relay::read_game() {
  const ssize_t n = ::recv(connection_, to_caller_.bytes + to_caller_.to,
                           sizeof to_caller_.bytes - to_caller_.to, MSG_DONTWAIT);
  if (n > 0) {
    to_caller_.to += static_cast<std::size_t>(n);
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  close_fd(connection_);
}

void Relay::write_caller() {
  const ssize_t n = ::write(ends_.caller_out, to_caller_.bytes + to_caller_.from,
                            to_caller_.to - to_caller_.from);
  if (n > 0) {
    to_caller_.taken(static_cast<std::size_t>(n));
    report_.to_caller += static_cast<std::uint64_t>(n);
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  hang_up(RelayEnd::write_failed);
}

// The runner has ended: everything it sent is in the connection already.
void Relay::drain_game() {
  while (!hung_up()) {
    if (to_caller_.empty() && connection_ >= 0) read_game();
    if (to_caller_.empty()) return;
    pollfd p{ends_.caller_out, POLLOUT, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return;
    write_caller();
  }
}

void Relay::run() {
  enum Slot : std::size_t { wakeup, runner, listener, connection, caller_in, caller_out, slots };
  for (;;) {
    pollfd p[slots];
    const bool connected = connection_ >= 0;
    p[wakeup] = {ends_.wakeup, POLLIN, 0};
    p[runner] = {pidfd_, POLLIN, 0};
    p[listener] = {listener_, POLLIN, 0};
    p[connection] = {
        connection_,
        static_cast<short>((to_caller_.full() ? 0 : POLLIN) | (to_game_.empty() ? 0 : POLLOUT)), 0};
    if (p[connection].events == 0) p[connection].fd = -1;
    p[caller_in] = {input_over_ || to_game_.full() ? -1 : ends_.caller_in, POLLIN, 0};
    p[caller_out] = {to_caller_.empty() ? -1 : ends_.caller_out, POLLOUT, 0};
    const int timeout = pidfd_ < 0 ? runner_poll_ms : -1;
    const int n = ::poll(p, slots, timeout);
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && (p[wakeup].revents & POLLIN)) {
      char drop[16];
      [[maybe_unused]] const ssize_t got = ::read(ends_.wakeup, drop, sizeof drop);
      hang_up(RelayEnd::hang_up);
    }
    if (n > 0 && p[listener].revents != 0) accept_one();
    if (n > 0 && p[caller_in].revents != 0) read_caller();
    if (n > 0 && connected && connection_ >= 0 &&
        (p[connection].revents & (POLLIN | POLLHUP | POLLERR)))
      read_game();
    if (n > 0 && connected && connection_ >= 0 && (p[connection].revents & POLLOUT)) write_game();
    if (n > 0 && p[caller_out].revents != 0) write_caller();
    if (hung_up()) break;
    if ((pidfd_ >= 0 && n > 0 && p[runner].revents != 0) ||
        (pidfd_ < 0 && runner_ended(ends_.runner))) {
      report_.end = RelayEnd::runner_ended;
      drain_game();
      return;
    }
  }
  close_fd(connection_);
  close_fd(listener_);
  report_.runner_stop = end_runner(ends_.runner, pidfd_, ends_.grace_ms);
}

}  // namespace

void relay_serial(const RelayEnds& ends, RelayReport& report) {
  Relay relay(ends, report);
  relay.run();
}

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (::tcgetattr(fd, &saved_) != 0) return;
  struct termios raw = saved_;
  ::cfmakeraw(&raw);
  SignalBlock block;  // the modes to restore are known before they change
  set_terminal_to_restore(fd, saved_);
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
    forget_terminal_to_restore();
    return;
  }
  raw_ = true;
}

void RawTerminal::leave() {
  if (!raw_) return;
  SignalBlock block;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  forget_terminal_to_restore();
  raw_ = false;
}

}  // namespace zentu
