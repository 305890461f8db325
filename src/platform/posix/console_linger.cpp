// The POSIX host: the wait before exit that lets a reader take the console's
// last output.
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/host.hpp"

namespace zentu {
namespace {

long long monotonic_ms() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The request that tells how many written bytes standard output still holds:
// a terminal's output queue, a socket's unsent bytes, a pipe's unread ones;
// 0 where nothing tells (a file).
unsigned long queue_request(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return 0;
  if (S_ISCHR(st.st_mode) && ::isatty(fd)) return TIOCOUTQ;
  if (S_ISSOCK(st.st_mode)) return SIOCOUTQ;
  if (S_ISFIFO(st.st_mode)) return FIONREAD;
  return 0;
}

volatile sig_atomic_t hung_up = 0;

void note_hang_up(int) { hung_up = 1; }

// Waits up to ms for the reader to go away, SIGHUP let in only meanwhile:
// true when it has (a hang-up, a pipe or socket closed at the other end).
bool reader_gone_within(int fd, long long ms, const sigset_t& wait_mask) {
  struct pollfd p = {fd, 0, 0};
  struct timespec ts = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  const int n = ::ppoll(&p, 1, &ts, &wait_mask);
  return hung_up != 0 || (n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
}

}  // namespace

void PosixHost::linger(unsigned milliseconds) {
  const long long end = monotonic_ms() + milliseconds;
  const int fd = STDOUT_FILENO;
  const unsigned long request = queue_request(fd);
  // The caller's hang-up (SIGHUP) ends the wait, and the run ends with the
  // code it has logged, not by the signal.
  struct sigaction hup = {};
  struct sigaction old_hup = {};
  hup.sa_handler = note_hang_up;
  sigemptyset(&hup.sa_mask);
  sigset_t hup_only;
  sigset_t saved_mask;
  sigemptyset(&hup_only);
  sigaddset(&hup_only, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &hup_only, &saved_mask);
  ::sigaction(SIGHUP, &hup, &old_hup);
  sigset_t wait_mask = saved_mask;
  sigdelset(&wait_mask, SIGHUP);
  // Drained: polled every 10 ms while the queue holds bytes.
  constexpr long long step_ms = 10;
  bool drained = request == 0;
  for (long long left = end - monotonic_ms(); left > 0; left = end - monotonic_ms()) {
    if (!drained) {
      int queued = 0;
      drained = ::ioctl(fd, request, &queued) != 0 || queued <= 0;
    }
    const long long wait = drained ? left : (left < step_ms ? left : step_ms);
    if (reader_gone_within(fd, wait, wait_mask)) break;
  }
  // A SIGHUP still pending goes to the handler above, before the old one is back.
  ::sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  ::sigaction(SIGHUP, &old_hup, nullptr);
}

}  // namespace zentu
