// The POSIX host: whether a file may be executed, and starting a program.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix_host.hpp"

extern char** environ;

namespace zentu {

HostError PosixHost::may_execute(const Place& program) {
  struct stat st;
  if (::stat(program.path, &st) != 0) return host_error_from_errno(errno);
  if (!S_ISREG(st.st_mode)) return {HostError::not_a_file, 0};
  if (::access(program.path, X_OK) != 0) {
    HostError e = host_error_from_errno(errno);
    if (e.kind == HostError::denied) e.kind = HostError::not_executable;
    return e;
  }
  return {};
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
  if (request.output != no_file) {
    ::posix_spawn_file_actions_adddup2(&actions, request.output, STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, request.output, STDERR_FILENO);
  }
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
  }
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  if (failed != 0) {
    ended.error = host_error_from_errno(failed);
    return ended;
  }
  if (request.started != nullptr) request.started(request.started_context);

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
