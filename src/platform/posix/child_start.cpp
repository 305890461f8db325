// Starting a child: vfork, its set-up, exec, and the start's errno through
// the memory the two share until the exec.
#include "platform/posix/child_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zentu {
namespace {

// In the child: fd as its standard stream target, inherited through the
// exec (dup2 leaves a descriptor onto itself close-on-exec).
bool place_stream(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

bool place_null(int target, int flags) {
  const int fd = ::open("/dev/null", flags);
  if (fd < 0) return false;
  if (fd == target) return true;
  const bool placed = ::dup2(fd, target) == target;
  ::close(fd);
  return placed;
}

// The child's side, up to its exec; on failure leaves errno in *failed
// (this process's memory, shared until then) and ends. It runs while this
// process waits, with the handled signals blocked: no handler of this
// process runs in it, and it writes nothing else of this process's.
[[noreturn]] void become(const ChildStart& start, pid_t parent, bool own_group,
                         volatile int* failed) {
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &dfl, nullptr);
  if (own_group) ::setpgid(0, 0);
#ifdef __linux__
  // Should this process die before the child, the child gets SIGKILL; if
  // it has died already, the child would never be signalled: it stops here.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  if (::getppid() != parent) ::_exit(127);
#else
  (void)parent;
#endif
  bool ok = ::chdir(start.directory) == 0;
  if (ok && start.output >= 0)
    ok = place_stream(start.output, STDOUT_FILENO) && place_stream(start.output, STDERR_FILENO);
  else if (ok && start.output_null)
    ok = place_null(STDOUT_FILENO, O_WRONLY) &&
         ::dup2(STDOUT_FILENO, STDERR_FILENO) == STDERR_FILENO;
  if (ok && start.input_null) ok = place_null(STDIN_FILENO, O_RDONLY);
  if (ok && start.inherited >= 0) ok = ::fcntl(start.inherited, F_SETFD, 0) == 0;
  if (ok) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(start.argv[0], const_cast<char* const*>(start.argv), environ);
  }
  *failed = errno != 0 ? errno : ENOEXEC;
  ::_exit(127);
}

bool is_terminal(int fd) { return fd >= 0 && ::isatty(fd) == 1; }

}  // namespace

bool child_uses_terminal(const ChildStart& start) {
  const bool own_output = start.output < 0 && !start.output_null;
  return (!start.input_null && is_terminal(STDIN_FILENO)) ||
         (own_output && (is_terminal(STDOUT_FILENO) || is_terminal(STDERR_FILENO))) ||
         is_terminal(start.output);
}

Child start_child(const ChildStart& start) {
  Child child;
  const bool own_group = !child_uses_terminal(start);
  const pid_t parent = ::getpid();
  volatile int failed = 0;
  const pid_t pid = ::vfork();
  if (pid == 0) become(start, parent, own_group, &failed);
  if (pid < 0) {
    child.error = errno;
    return child;
  }
  if (failed != 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.error = failed;
    return child;
  }
  // The child has made its group before its exec, which this process
  // waited for.
  child.pid = pid;
  child.own_group = own_group;
  return child;
}

}  // namespace zentu
