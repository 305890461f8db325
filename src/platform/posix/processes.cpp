// The POSIX host: whether a file may be executed, and starting a program.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_path.hpp"
#include "platform/posix/child_start.hpp"
#include "platform/posix/directory_reader.hpp"
#include "platform/posix/host.hpp"
#include "platform/posix/script_interpreter.hpp"
#include "platform/posix/serial_relay.hpp"
#include "platform/serial_bridge.hpp"

namespace zentu {

namespace {

// What a trusted walk found at a program's place: a regular file that this
// process may execute (execute) or at least look at, or why not.
HostError program_at(const HeldPlace& held, bool execute) {
  if (!held.found) return {HostError::missing, ENOENT};
  if (!S_ISREG(held.seen.st_mode)) return {HostError::not_a_file, 0};
  if (execute && ::faccessat(held.directory, held.name, X_OK, AT_EACCESS) != 0) {
    HostError why = host_error_from_errno(errno);
    if (why.kind == HostError::denied) why.kind = HostError::not_executable;
    return why;
  }
  return {};
}

}  // namespace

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
  HostError why = program_at(held, execute);
  // What a script starts through runs as much as the script does.
  if (!why.failed() && execute)
    why = check_interpreter(held.directory, held.name, program.path, program.path, 0);
  release_place(&held);
  return why;
}

HostError PosixHost::trusted_setting_directory(const char* variable, const char* sub) {
  TrustFailure unusable;
  unusable.why = Distrust::setting_unusable;
  copy_host_path(variable, unusable.component, sizeof unusable.component);
  const char* value = environment(variable);
  if (value == nullptr || value[0] != '/') return untrusted(unusable);
  char dir[host_path_size];
  if (!copy_host_path(value, dir, sizeof dir)) return {HostError::too_long, ENAMETOOLONG};
  // A host path of the environment's: the ownership rule for its links.
  HeldPlace held;
  TrustFailure failure;
  errno = 0;
  if (!resolve_program(dir, owner_rule_, account_, &held, &failure)) {
    if (failure.why != Distrust::none) return untrusted(failure);
    return errno == ELOOP ? refused_link(dir) : untrusted(unusable);
  }
  const bool directory = held.found && S_ISDIR(held.seen.st_mode);
  release_place(&held);
  if (!directory) return untrusted(unusable);
  char path[host_path_size];
  const int n = std::snprintf(path, sizeof path, "%s/%s", dir, sub);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) return {HostError::too_long, 0};
  errno = 0;
  if (!resolve_program(path, owner_rule_, account_, &held, &failure)) {
    if (failure.why != Distrust::none) return untrusted(failure);
    return errno == ELOOP ? refused_link(path) : host_error_from_errno(errno != 0 ? errno : ENOENT);
  }
  // A missing one is made by the program, as this account, in a directory
  // no other may write.
  if (!held.found || !S_ISDIR(held.seen.st_mode)) {
    release_place(&held);
    return {};
  }
  const int listing = open_for_listing(held.directory, held.name);
  release_place(&held);
  if (listing < 0) return {};  // what this account cannot read, its program cannot either
  HostError why;
  {
    DirectoryReader reader(listing);
    DirectoryReader::Entry e;
    while (!why.failed() && reader.next(&e)) {
      if (e.type == DirectoryReader::Type::directory) continue;
      char file[host_path_size];
      const int m = std::snprintf(file, sizeof file, "%s/%s", path, e.name);
      if (m < 0 || static_cast<std::size_t>(m) >= sizeof file) {
        why = {HostError::too_long, 0};
        break;
      }
      // Walked from the host's root, so that a link there is followed
      // under the rule and its target judged.
      errno = 0;
      if (!resolve_program(file, owner_rule_, account_, &held, &failure)) {
        if (failure.why != Distrust::none)
          why = untrusted(failure);
        else if (errno == ELOOP)
          why = refused_link(file);
        continue;
      }
      release_place(&held);
    }
  }
  ::close(listing);
  return why;
}

HostError PosixHost::check_interpreter(int directory, const char* name, const char* path,
                                       const char* program, int depth) {
  char head[script_head_size];
  const int fd =
      ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  ssize_t n;
  do n = ::pread(fd, head, sizeof head, 0);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return {};
  char interpreter[script_head_size];
  const ScriptHead kind =
      script_interpreter(head, static_cast<std::size_t>(n), interpreter, sizeof interpreter);
  if (kind == ScriptHead::not_a_script) return {};
  TrustFailure failure;
  const bool too_deep = kind == ScriptHead::interpreter && interpreter[0] == '/' &&
                        !is_env_interpreter(interpreter) && depth + 1 > max_interpreters;
  copy_host_path(too_deep ? program : path, failure.component, sizeof failure.component);
  if (kind == ScriptHead::no_interpreter)
    failure.why = Distrust::interpreter_unclear;
  else if (interpreter[0] != '/')
    failure.why = Distrust::interpreter_not_absolute;
  else if (is_env_interpreter(interpreter))
    failure.why = Distrust::interpreter_through_env;
  else if (too_deep)
    failure.why = Distrust::too_many_interpreters;
  if (failure.why != Distrust::none) return untrusted(failure);
  // The interpreter is a host path of its own: the ownership rule for its
  // links, and the program rule all the way from the host's root.
  HeldPlace held;
  errno = 0;
  if (!resolve_program(interpreter, owner_rule_, account_, &held, &failure)) {
    if (failure.why != Distrust::none) return untrusted(failure);
    if (errno == ELOOP) return refused_link(interpreter);
    return host_error_from_errno(errno != 0 ? errno : ENOENT);
  }
  HostError why = program_at(held, true);
  if (!why.failed())
    why = check_interpreter(held.directory, held.name, interpreter, program, depth + 1);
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
  // whatever this process ignores or holds back, in the directory given
  // (child_start.hpp). Through the serial bridge only the relay reads the
  // caller's keys and writes to the caller: the program's own streams go to
  // the null device, its output to the file given when there is one, and it
  // inherits the sealed configuration that {serial} names.
  const bool bridged = request.bridge != nullptr && request.bridge->open && bridge_listener_ >= 0;
  ChildStart start;
  start.argv = argv;
  start.directory = request.directory->path;
  start.input_null = bridged;
  start.output = request.output != no_file ? request.output : -1;
  start.output_null = bridged;
  start.inherited = bridged ? bridge_config_ : -1;
  // The hang-up pipe: SIGHUP wakes the relay instead of reaching the program.
  int wakeup[2] = {-1, -1};
  if (bridged && ::pipe2(wakeup, O_CLOEXEC | O_NONBLOCK) != 0) wakeup[0] = wakeup[1] = -1;
  Child started;
  {
    SignalBlock block;  // no signal between the start and the forwarding set-up
    started = start_child(start);
    if (started.pid != 0) set_forward_target(started.pid, started.own_group);
    if (started.pid != 0 && bridged) set_hang_up_wakeup(wakeup[1]);
  }
  const pid_t child = started.pid;
  for (const FileHandle held : request.held)
    if (held != no_file) close(held);
  if (child == 0) {
    if (wakeup[0] >= 0) ::close(wakeup[0]);
    if (wakeup[1] >= 0) ::close(wakeup[1]);
    ended.error = host_error_from_errno(started.error);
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
    ends.cr_nul = request.bridge->cr_nul;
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
  set_forward_target(0, false);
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
