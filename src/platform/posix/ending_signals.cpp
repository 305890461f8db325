// The list of ending signals and the end by a signal.
#include "platform/posix/ending_signals.hpp"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace zentu {
namespace {

// Every standard signal whose default action ends the process (with or
// without a core file), less SIGKILL (it cannot be caught), SIGPIPE and
// SIGXFSZ (ignored).
constexpr int standard_ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#if defined(SIGPWR) && (!defined(SIGIO) || SIGPWR != SIGIO)
    SIGPWR,
#endif
#if defined(SIGLOST) && (!defined(SIGPWR) || SIGLOST != SIGPWR)
    SIGLOST,
#endif
};

void set_disposition(int sig, void (*handler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

std::size_t ending_signals(int (&out)[max_ending_signals]) {
  std::size_t n = 0;
  for (int s : standard_ending_signals)
    if (n < max_ending_signals) out[n++] = s;
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  // The C library's own range: it keeps the first few for itself.
  for (int s = SIGRTMIN; s <= SIGRTMAX && n < max_ending_signals; ++s) out[n++] = s;
#endif
  return n;
}

bool is_ending_signal(int sig) {
  int list[max_ending_signals];
  std::size_t n = ending_signals(list);
  for (std::size_t i = 0; i < n; ++i)
    if (list[i] == sig) return true;
  return false;
}

void ignore_write_error_signals() {
  set_disposition(SIGPIPE, SIG_IGN);
  set_disposition(SIGXFSZ, SIG_IGN);
}

void end_by_signal(int sig) {
  set_disposition(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::raise(sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // A signal whose default is to be ignored never gets here from the
  // handler; should the raise not end the process, the status says which.
  ::_exit(128 + sig);
}

}  // namespace zentu
