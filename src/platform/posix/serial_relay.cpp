// The relay's poll loop, the runner's end after a hang-up, and the raw terminal.
#include "platform/posix/serial_relay.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/cr_nul_filter.hpp"
#include "platform/posix/peer_check.hpp"
#include "platform/posix/signals.hpp"
#include "platform/refusal_pacing.hpp"
#include "platform/relay_pending.hpp"

namespace zentu {
namespace {

// Without a process descriptor the runner's end is looked for this often.
constexpr int runner_poll_ms = 20;
// Connections accepted in one wake-up at most (the listen backlog's size).
constexpr int accepts_per_wakeup = SOMAXCONN;
// A storm: this many refused within storm_ms. Once the backlog is empty,
// the port is then left alone until its backlog is full (looked at every
// storm_look_ms, then storm_full_ms more), or for storm_pause_ms at most:
// the flood fills it, and the system holds back each flooding process's
// next connection (one that finds the backlog full is tried again by its
// system a second later), while the relay then empties the backlog at once
// and has it free for the runner's connection, rather than working for
// each of the flood's as it comes. The runner's connection waits in the
// backlog a second at most.

constexpr int storm_refusals = 256;
constexpr long storm_ms = 100;
constexpr long storm_pause_ms = 1000;
constexpr int storm_look_ms = 10;
// A full backlog is left full a moment longer, so that every process of the
// flood has had a connection held back, before it is emptied.
constexpr long storm_full_ms = 20;

// Whether the listener's backlog is full (Linux: TCP_INFO of a listener
// gives its backlog and the backlog's size).
bool backlog_full(int listener) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  return info.tcpi_sacked != 0 && info.tcpi_unacked >= info.tcpi_sacked;
}

long monotonic_ms() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Gives a descriptor that poll reports as readable once the process ends. On -1, whether from the
// build or the running kernel, the callers fall back to looking every runner_poll_ms.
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
  // With WNOHANG, waitid also returns 0 when nothing has ended; the zeroed si_pid then tells that
  // case apart.
  std::memset(&info, 0, sizeof info);
  // WNOWAIT leaves the runner to be reaped later, so its process number cannot pass to another
  // process before end_runner signals it.
  return ::waitid(P_PID, static_cast<id_t>(runner), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == runner;
}

// Waits up to ms (forever when negative) for the runner's end.
bool wait_runner(pid_t runner, int pidfd, int ms) {
  for (int waited = 0;;) {
    if (runner_ended(runner)) return true;
    if (ms >= 0 && waited >= ms) return false;
    int step = ms < 0 ? -1 : ms - waited;
    // Without a descriptor the wait is cut into short steps: for ms = 50 they are 20, 20 and 10,
    // with a look at the runner before each and after the last.
    if (pidfd < 0 && (step < 0 || step > runner_poll_ms)) step = runner_poll_ms;
    pollfd p{pidfd, POLLIN, 0};
    const int n = ::poll(&p, pidfd < 0 ? 0 : 1, step);
    // Polling cannot go on after such an error, so one last look decides.
    if (n < 0 && errno != EINTR) return runner_ended(runner);
    if (step > 0) waited += step;  // close enough: an early wake-up only shortens nothing
    if (n > 0) return true;
  }
}

// The runner after a hang-up: its grace, then SIGTERM, then SIGKILL, each
// to its process group when it leads one (child_start.cpp: a runner on no
// terminal does), so that what a wrapper started goes with it.
RunnerStop end_runner(pid_t runner, int pidfd, int grace_ms) {
  if (wait_runner(runner, pidfd, grace_ms)) return RunnerStop::by_itself;
  // Not yet waited for, the runner's pid (and so its group's) is still its own.
  const pid_t target = ::getpgid(runner) == runner ? -runner : runner;
  ::kill(target, SIGTERM);
  if (wait_runner(runner, pidfd, grace_ms)) return RunnerStop::terminated;
  ::kill(target, SIGKILL);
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
      : ends_(ends),
        report_(report),
        listener_(ends.listener),
        pidfd_(open_pidfd(ends.runner)),
        peers_(ends.runner, ends.diag) {
    sockaddr_in mine{};
    socklen_t size = sizeof mine;
    if (listener_ >= 0 && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&mine), &size) == 0)
      port_ = ntohs(mine.sin_port);
    if (listener_ >= 0) ::fcntl(listener_, F_SETFL, ::fcntl(listener_, F_GETFL) | O_NONBLOCK);
  }
  ~Relay() {
    close_fd(listener_);
    close_fd(connection_);
    close_fd(pidfd_);
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  void run();

 private:
  // Accepts until the backlog is empty (a backlog's worth at most), then
  // leaves the port alone for a while in a storm.
  void accept_all();
  void accept_batch();
  void refused(const RelayRefusal& why);
  // The refusals counted since the last line, told when a second has
  // passed (or now, when force); the poll's timeout until then.
  void tell_refusals(bool force);
  int refusal_timeout() const;
  // The relay's end told, the refusals still counted first.
  void told_end();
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
  PeerCheck peers_;
  std::uint16_t port_ = 0;
  RefusalPacing pacing_;
  long burst_at_ = 0;  // the start of the storm_ms refusals are counted in
  int burst_ = 0;
  long paused_until_ = 0;  // the port is not looked at before then, in a storm
  bool paused_ = false;
  bool full_seen_ = false;  // in this pause
  bool hang_up_ = false;
  bool input_over_ = false;
  Pending to_game_;
  Pending to_caller_;
  CrNulFilter cr_nul_;
};

void Relay::refused(const RelayRefusal& why) {
  ++report_.refused;
  const long now = monotonic_ms();
  if (now - burst_at_ > storm_ms) {
    burst_at_ = now;
    burst_ = 0;
  }
  ++burst_;
  if (ends_.watch != nullptr && pacing_.tell(now)) ends_.watch->refused(why);
}

void Relay::tell_refusals(bool force) {
  if (ends_.watch == nullptr) return;
  const std::size_t count = pacing_.due(monotonic_ms(), force);
  if (count > 0) ends_.watch->more_refused(count);
}

int Relay::refusal_timeout() const { return static_cast<int>(pacing_.wait_ms(monotonic_ms())); }

void Relay::accept_all() {
  peers_.look_at_runner();
  accept_batch();
  if (listener_ >= 0 && burst_ >= storm_refusals) {
    paused_until_ = monotonic_ms() + storm_pause_ms;
    paused_ = true;
    full_seen_ = false;
    burst_ = 0;
  }
}

void Relay::accept_batch() {
  for (int n = 0; n < accepts_per_wakeup && listener_ >= 0; ++n) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &size,
                             SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) return;  // EAGAIN: the backlog is empty
    const RelayRefusal verdict = size == sizeof peer
                                     ? peers_.check(fd, peer, port_)
                                     : RelayRefusal{0, PeerRefusal::not_loopback, 0, 0};
    if (verdict.why != PeerRefusal::none) {
      // Reset rather than closed in turn: the least work for a refusal,
      // and nothing of it lingers.
      const linger reset = {1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(fd);
      refused(verdict);
      continue;
    }
    report_.accepted = true;
    report_.accepted_port = verdict.port;
    connection_ = fd;
    close_fd(listener_);
    tell_refusals(true);
    if (ends_.watch != nullptr) ends_.watch->accepted(verdict.port);
  }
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
  // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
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
  // As in write_game, losing the connection is no hang-up: bytes already in to_caller_ still go
  // out.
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
  // Alternates between filling an empty buffer and writing it out, and stops when a read brings
  // nothing more. With the connection already gone, it just flushes what is buffered.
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
    if (paused_ && !full_seen_ && backlog_full(listener_)) {
      full_seen_ = true;
      const long soon = monotonic_ms() + storm_full_ms;
      if (soon < paused_until_) paused_until_ = soon;
    }
    if (paused_ && monotonic_ms() >= paused_until_) paused_ = false;
    p[listener] = {paused_ ? -1 : listener_, POLLIN, 0};
    p[connection] = {
        connection_,
        static_cast<short>((to_caller_.full() ? 0 : POLLIN) | (to_game_.empty() ? 0 : POLLOUT)), 0};
    if (p[connection].events == 0) p[connection].fd = -1;
    p[caller_in] = {input_over_ || to_game_.full() ? -1 : ends_.caller_in, POLLIN, 0};
    p[caller_out] = {to_caller_.empty() ? -1 : ends_.caller_out, POLLOUT, 0};
    int timeout = pidfd_ < 0 ? runner_poll_ms : -1;
    int tally = refusal_timeout();
    if (paused_) {
      const long left = paused_until_ - monotonic_ms();
      const int pause = left < 0               ? 0
                        : left < storm_look_ms ? static_cast<int>(left)
                                               : storm_look_ms;
      if (tally < 0 || pause < tally) tally = pause;
    }
    if (tally >= 0 && (timeout < 0 || tally < timeout)) timeout = tally;
    const int n = ::poll(p, slots, timeout);
    tell_refusals(false);
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && (p[wakeup].revents & POLLIN)) {
      char drop[16];
      [[maybe_unused]] const ssize_t got = ::read(ends_.wakeup, drop, sizeof drop);
      hang_up(RelayEnd::hang_up);
    }
    if (n > 0 && p[listener].revents != 0) accept_all();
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
      told_end();
      return;
    }
  }
  close_fd(connection_);
  close_fd(listener_);
  told_end();
  report_.runner_stop = end_runner(ends_.runner, pidfd_, ends_.grace_ms);
  if (ends_.watch != nullptr && report_.runner_stop != RunnerStop::by_itself)
    ends_.watch->runner_stopped(report_.runner_stop);
}

void Relay::told_end() {
  tell_refusals(true);
  if (ends_.watch != nullptr) ends_.watch->ended(report_);
}

}  // namespace

void relay_serial(const RelayEnds& ends, RelayReport& report) {
  Relay relay(ends, report);
  relay.run();
}

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  // For a descriptor that is not a terminal this fails; raw_ is then not set and leave() does
  // nothing.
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
  // Signals stay blocked until the modes are back and the record of them is dropped, so the two
  // steps count as one for a handler.
  SignalBlock block;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  forget_terminal_to_restore();
  raw_ = false;
}

}  // namespace zentu
