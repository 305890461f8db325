// Tests of the ending-signal list against what the system does by default,
// and of the end by a signal, each in a child process.
#include "platform/posix/ending_signals.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace zentu {
namespace {

// How a child that raises sig with its default disposition ends: 1 ended
// by the signal, 0 went on, 2 stopped.
int default_outcome(int sig) {
  pid_t child = ::fork();
  if (child == 0) {
    // Keeps signals such as SIGQUIT and SIGSEGV from leaving core files.
    struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    std::signal(sig, SIG_DFL);
    // The child inherits the parent's mask: a signal blocked there would stay pending here, and
    // the child would exit with 0 as if it had gone on.
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::raise(sig);
    ::_exit(0);
  }
  // WUNTRACED makes the wait return for a stopped child as well; without it a child stopped by
  // SIGSTOP would hang the test.
  int status = 0;
  ::waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return 2;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == sig ? 1 : 0;
}

// Checks both directions: a listed signal must end a process, and one that ends a process must be
// listed unless left out. SIGSTOP gives outcome 2, so it must not be listed; SIGKILL gives 1 but
// is left out.
TEST(EndingSignals, ExactlyTheCatchableSignalsThatEndAProcess) {
  int list[max_ending_signals];
  std::size_t n = ending_signals(list);
  ASSERT_GT(n, 20u);
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    if (sig > 31 && sig < SIGRTMIN) continue;  // the C library's own
    const bool listed = is_ending_signal(sig);
    const bool left_out = sig == SIGKILL || sig == SIGPIPE || sig == SIGXFSZ;
    const bool ends = default_outcome(sig) == 1;
    EXPECT_EQ(listed, ends && !left_out) << "signal " << sig << " (" << strsignal(sig) << ")";
  }
  for (int sig : {SIGPROF, SIGVTALRM, SIGIO, SIGPWR, SIGSYS, SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM,
                  SIGRTMIN, SIGRTMAX, SIGTRAP, SIGBUS, SIGSEGV, SIGABRT, SIGHUP})
    EXPECT_TRUE(is_ending_signal(sig)) << strsignal(sig);
}

TEST(EndingSignals, EveryOneCanBeCaught) {
  int list[max_ending_signals];
  std::size_t n = ending_signals(list);
  for (std::size_t i = 0; i < n; ++i) {
    struct sigaction old;
    EXPECT_EQ(::sigaction(list[i], nullptr, &old), 0) << list[i];
    // Asking for the disposition works even for SIGKILL; it is setting one that fails for a signal
    // that cannot be caught. Putting the old one back tests this without changing the test
    // process.
    EXPECT_EQ(::sigaction(list[i], &old, nullptr), 0) << list[i];
  }
}

volatile std::sig_atomic_t handled = 0;
// Runs with sig blocked, so the raise in end_by_signal stays pending until the signal is
// unblocked, by which time the default disposition is back.
void handler(int sig) {
  handled = 1;
  end_by_signal(sig);
}

TEST(EndingSignals, TheProcessEndsByTheSignalItsHandlerTook) {
  for (int sig : {SIGTERM, SIGUSR1, SIGSEGV, SIGABRT, SIGRTMIN + 1}) {
    pid_t child = ::fork();
    if (child == 0) {
      struct rlimit none = {0, 0};
      ::setrlimit(RLIMIT_CORE, &none);
      struct sigaction sa;
      std::memset(&sa, 0, sizeof sa);
      sa.sa_handler = handler;
      sigfillset(&sa.sa_mask);  // as while a handler runs: the signal itself blocked
      ::sigaction(sig, &sa, nullptr);
      ::raise(sig);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << sig << " status " << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
    }
  }
}

TEST(EndingSignals, WriteErrorSignalsAreIgnored) {
  // A child, so that the test process keeps its own dispositions. It gets as far as status 7 only
  // when neither raise ended it.
  pid_t child = ::fork();
  if (child == 0) {
    ignore_write_error_signals();
    ::raise(SIGXFSZ);
    ::raise(SIGPIPE);
    ::_exit(7);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace zentu
