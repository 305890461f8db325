// The POSIX host: whether a file may be executed, and starting a program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/host.hpp"
#include "platform/posix/serial_relay.hpp"
#include "platform/serial_bridge.hpp"

extern char** environ;

namespace zentu {

HostError PosixHost::untrusted(const TrustFailure& failure) {
  const int slot = next_distrust_;
  next_distrust_ = (next_distrust_ + 1) % distrust_slots;
  distrusts_[slot] = failure;
  return {HostError::untrusted, slot};
}

HostError PosixHost::trusted_program(const Place& program) { return check_program(program, false); }

HostError PosixHost::may_execute(const Place& program) { return check_program(program, true); }

HostError PosixHost::check_program(const Place& program, bool execute) {
  // Found by the walk and link rule of every open, and trusted all the way
  // from the host's root: with nothing on the path that another account can
  // change, the program started by this path is the one checked.
  HeldPlace held;
  TrustFailure failure;
  errno = 0;
  if (!resolve_program(program.path, rule_for(program), account_, &held, &failure) &&
      !(failure.why == Distrust::none && free_descriptors(errno) &&
        resolve_program(program.path, rule_for(program), account_, &held, &failure))) {
    if (failure.why != Distrust::none) return untrusted(failure);
    if (errno == ELOOP) return refused_link(program.path);
    return host_error_from_errno(errno != 0 ? errno : ENOENT);
  }
  HostError why;
  if (!held.found)
    why = {HostError::missing, ENOENT};
  else if (!S_ISREG(held.seen.st_mode))
    why = {HostError::not_a_file, 0};
  else if (execute && ::faccessat(held.directory, held.name, X_OK, AT_EACCESS) != 0) {
    why = host_error_from_errno(errno);
    if (why.kind == HostError::denied) why.kind = HostError::not_executable;
  }
  release_place(&held);
  return why;
}

HostError PosixHost::may_start(const Place& program) {
  if (HostError why = may_execute(program); why.failed()) return why;
  const Opened o = open_read(program);
  if (o.file == no_file) return o.error;
  char head[4] = {};
  const long n = read(o.file, head, sizeof head);
  close(o.file);
  const bool elf = n == 4 && std::memcmp(head,
                                         "\x7f"
                                         "ELF",
                                         4) == 0;
  const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  if (!elf && !script) return {HostError::refused, ENOEXEC};
  return {};
}

Ended PosixHost::start_and_wait(const StartRequest& request) {
  const char* const* argv = request.argv;
  Ended ended;
  // The program may change any directory: the walks held and the names
  // learnt so far are not used after it, and the working directory is
  // entered anew.
  forget_walks(&walks_);
  names_.forget();
  entered_[0] = '\0';
  // The program starts with every signal at its default and none blocked,
  // whatever this process ignores or holds back, in the directory given.
  posix_spawnattr_t attr;
  if (int e = ::posix_spawnattr_init(&attr); e != 0) {
    ended.error = host_error_from_errno(e);
    return ended;
  }
  posix_spawn_file_actions_t actions;
  if (int e = ::posix_spawn_file_actions_init(&actions); e != 0) {
    ::posix_spawnattr_destroy(&attr);
    ended.error = host_error_from_errno(e);
    return ended;
  }
  ::posix_spawn_file_actions_addchdir_np(&actions, request.directory->path);
  // Through the serial bridge only the relay reads the caller's keys and
  // writes to the caller: the program's own streams go to the null device,
  // its output to the file given when there is one.
  const bool bridged = request.bridge != nullptr && request.bridge->open && bridge_listener_ >= 0;
  if (bridged) ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (request.output != no_file) {
    ::posix_spawn_file_actions_adddup2(&actions, request.output, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, request.output, STDERR_FILENO);
  } else if (bridged) {
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  // The hang-up pipe: SIGHUP wakes the relay instead of reaching the program.
  int wakeup[2] = {-1, -1};
  if (bridged && ::pipe2(wakeup, O_CLOEXEC | O_NONBLOCK) != 0) wakeup[0] = wakeup[1] = -1;
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  int failed;
  {
    SignalBlock block;  // no signal between the start and the forwarding set-up
    failed =
        ::posix_spawn(&child, argv[0], &actions, &attr, const_cast<char* const*>(argv), environ);
    if (failed == 0) set_forward_target(child);
    if (failed == 0 && bridged) set_hang_up_wakeup(wakeup[1]);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  for (const FileHandle held : request.held)
    if (held != no_file) close(held);
  if (failed != 0) {
    if (wakeup[0] >= 0) ::close(wakeup[0]);
    if (wakeup[1] >= 0) ::close(wakeup[1]);
    ended.error = host_error_from_errno(failed);
    return ended;
  }
  if (request.started != nullptr) request.started(request.started_context);
  if (bridged) {
    RelayEnds ends;
    ends.listener = bridge_listener_;
    bridge_listener_ = -1;  // the relay closes it
    ends.diag = bridge_diag_;
    bridge_diag_ = -1;  // and this
    ends.watch = request.bridge->watch;
    ends.wakeup = wakeup[0];
    ends.runner = child;
    ends.grace_ms = bridge_grace_ms_;
    RawTerminal terminal(STDIN_FILENO);
    request.bridge->relay.raw_terminal = terminal.raw();
    relay_serial(ends, request.bridge->relay);
    terminal.leave();
    {
      SignalBlock block;
      set_hang_up_wakeup(-1);
    }
    ::close(wakeup[0]);
    ::close(wakeup[1]);
  }

  // Wait for the end without reaping, so that a forwarded signal can never
  // reach a process that has taken the program's id after it.
  siginfo_t info;
  for (;;) {
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) == 0) break;
    if (errno != EINTR) break;
  }
  SignalBlock block;
  set_forward_target(0);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    ended.how = Ended::signalled;
    ended.value = WTERMSIG(status);
  } else {
    ended.how = Ended::exited;
    ended.value = WEXITSTATUS(status);
  }
  return ended;
}

const char* PosixHost::environment(const char* name) { return std::getenv(name); }

}  // namespace zentu
