// The POSIX host's signal handler and the state it reads.
#include "platform/posix/signals.hpp"

#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host.hpp"
#include "platform/posix/ending_signals.hpp"

namespace zentu {
namespace {

// Passed on to the game while it runs.
constexpr int forwarded_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

volatile std::sig_atomic_t forward_target = 0;
// Whether forward_target leads a process group of its own (id the same).
volatile std::sig_atomic_t forward_group = 0;
// Whether this process leads its session: a hang-up then reaches it alone.
volatile std::sig_atomic_t leads_session = 0;
volatile std::sig_atomic_t temp_used[temp_file_slots] = {};
char temp_paths[temp_file_slots][host_path_size];
volatile std::sig_atomic_t terminal_fd = -1;
struct termios terminal_modes;
volatile std::sig_atomic_t hang_up_fd = -1;

int take_slot(volatile std::sig_atomic_t (&used)[temp_file_slots],
              char (&paths)[temp_file_slots][host_path_size], const char* path) {
  std::size_t n = std::strlen(path);
  if (n >= host_path_size) return -1;
  for (int i = 0; i < temp_file_slots; ++i) {
    if (used[i]) continue;
    std::memcpy(paths[i], path, n + 1);
    used[i] = 1;
    return i;
  }
  return -1;
}

bool is_forwarded(int sig) {
  for (int s : forwarded_signals)
    if (s == sig) return true;
  return false;
}

// kill(), sigqueue() and, on Linux, tgkill(); not the terminal or the kernel.
bool sent_by_process(int code) {
#ifdef SI_TKILL
  if (code == SI_TKILL) return true;
#endif
  return code == SI_USER || code == SI_QUEUE;
}

// Every signal the handler takes: the forwarded ones and the other catchable
// signals whose default is to end the process.
void handled_set(sigset_t* set) {
  sigemptyset(set);
  int list[max_ending_signals];
  const std::size_t n = ending_signals(list);
  for (std::size_t i = 0; i < n; ++i) sigaddset(set, list[i]);
}

long long monotonic_ms() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Whether child has ended within ms; it is not reaped (WNOWAIT), so that
// neither its id nor its group's can be taken by another process meanwhile.
// waitid is a plain system call here, and so are poll and clock_gettime.
bool child_ended_within(pid_t child, int ms) {
  const long long deadline = monotonic_ms() + ms;
  for (;;) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    const int r = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
    if (r != 0 || info.si_pid == child) return true;  // ended, or no child to wait for
    const long long left = deadline - monotonic_ms();
    if (left <= 0) return false;
    ::poll(nullptr, 0, left < 20 ? static_cast<int>(left) : 20);
  }
}

// The run is ending while the child runs: SIGTERM to its group (or to it
// alone, in this process's group), its grace, then SIGKILL to what is left
// of them, and the end awaited a while longer.
void end_child(pid_t child, bool own_group) {
  const pid_t target = own_group ? -child : child;
  ::kill(target, SIGTERM);
  child_ended_within(child, child_grace_ms);
  ::kill(target, SIGKILL);
  child_ended_within(child, child_grace_ms);
}

// Async-signal-safe throughout.
void on_signal(int sig, siginfo_t* info, void*) {
  int saved_errno = errno;
  if (sig == SIGHUP && hang_up_fd >= 0) {  // the caller's hang-up, for the relay
    const char byte = 'h';
    [[maybe_unused]] const ssize_t n = ::write(static_cast<int>(hang_up_fd), &byte, 1);
    errno = saved_errno;
    return;
  }
  pid_t child = static_cast<pid_t>(forward_target);
  if (child != 0 && is_forwarded(sig)) {
    // A game in this process's group has had a signal from the terminal
    // already; only one that a process sent to this one is passed on. A
    // session leader alone hears the hang-up of its terminal, which the game
    // would have heard in its place. A game in a group of its own heard
    // nothing: its group gets every one.
    const bool own_group = forward_group != 0;
    const bool from_process = info != nullptr && sent_by_process(info->si_code);
    const bool hang_up_for_game = sig == SIGHUP && leads_session;
    if (own_group || from_process || hang_up_for_game) ::kill(own_group ? -child : child, sig);
    errno = saved_errno;
    return;
  }
  if (sig == SIGHUP) {  // the caller dropped the line: the run goes on
    errno = saved_errno;
    return;
  }
  if (child != 0) end_child(child, forward_group != 0);
  for (int i = 0; i < temp_file_slots; ++i)
    if (temp_used[i]) ::unlink(temp_paths[i]);
  if (terminal_fd >= 0) ::tcsetattr(static_cast<int>(terminal_fd), TCSANOW, &terminal_modes);
  end_by_signal(sig);
}

}  // namespace

void install_signal_handling() {
  leads_session = ::getsid(0) == ::getpid() ? 1 : 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sigemptyset(&sa.sa_mask);
  ignore_write_error_signals();
  sa.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &sa, nullptr);  // an inherited ignore would reap the game unseen

  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_signal;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  handled_set(&sa.sa_mask);
  int list[max_ending_signals];
  const std::size_t n = ending_signals(list);
  for (std::size_t i = 0; i < n; ++i) ::sigaction(list[i], &sa, nullptr);
}

int register_temp_file(const char* path) { return take_slot(temp_used, temp_paths, path); }

void set_terminal_to_restore(int fd, const struct termios& saved) {
  terminal_modes = saved;
  terminal_fd = fd;
}

void forget_terminal_to_restore() { terminal_fd = -1; }

void set_hang_up_wakeup(int fd) { hang_up_fd = fd; }

const char* temp_file_path(int slot) {
  return slot >= 0 && slot < temp_file_slots && temp_used[slot] ? temp_paths[slot] : nullptr;
}

void forget_temp_file(int slot) {
  if (slot >= 0 && slot < temp_file_slots) temp_used[slot] = 0;
}

void set_forward_target(pid_t child, bool own_group) {
  forward_target = 0;
  forward_group = own_group ? 1 : 0;
  forward_target = static_cast<std::sig_atomic_t>(child);
}

SignalBlock::SignalBlock() {
  sigset_t set;
  handled_set(&set);
  ::sigprocmask(SIG_BLOCK, &set, &saved_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace zentu
