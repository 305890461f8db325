// The POSIX host: drives, files, replacements, the game's start and the clock.
#include "platform/posix_host.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/drive_map.hpp"

extern char** environ;

namespace zentu {
namespace {

bool copy_text(const char* text, char* out, std::size_t size) {
  std::size_t n = std::strlen(text);
  if (n + 1 > size) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

// out := dir + "/" + name (dir "/" or "" is the host's root).
bool child_path(const char* dir, const char* name, char* out, std::size_t size) {
  std::size_t ld = std::strlen(dir);
  if (ld > 0 && dir[ld - 1] == '/') --ld;
  std::size_t ln = std::strlen(name);
  if (ld + 1 + ln + 1 > size) return false;
  std::memcpy(out, dir, ld);
  out[ld] = '/';
  std::memcpy(out + ld + 1, name, ln + 1);
  return true;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (upper(*a) != upper(*b)) return false;
  return *a == *b;
}

bool is_kind(const char* path, DriveHost::Entry kind) {
  struct stat st;
  if (kind == DriveHost::Entry::any) return ::lstat(path, &st) == 0;
  if (::stat(path, &st) != 0) return false;
  return kind == DriveHost::Entry::directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

PosixHost::PosixHost() {
  install_signal_handling();
  mode_t mask = ::umask(0);
  ::umask(mask);
  new_file_mode_ = static_cast<mode_t>(0666 & ~mask);
  // Until a drive is known to hold it, bare names are found in the host's
  // own working directory (a drop file is read before the location is).
  char cwd[host_path_size];
  if (::getcwd(cwd, sizeof cwd) != nullptr) start_outside_drives(cwd);
  map_from_setting();
}

PosixHost::~PosixHost() {
  for (Replacement& r : replacements_)
    if (r.file != no_file) discard_replacement(r.file);
}

void PosixHost::map_from_setting() {
  DriveMap map;
  char problem[drive_map_problem_size];
  if (!parse_drive_map(std::getenv(drive_map_setting), &map, problem, sizeof problem) ||
      !check_drive_map(map, problem, sizeof problem)) {
    set_problem(problem);
    return;
  }
  char root[host_path_size];
  for (int i = 0; i < map.count; ++i) {
    // Checked just above; a directory gone since then is a problem all the same.
    if (!drive_entry_root(map.entries[i], root, sizeof root, problem, sizeof problem)) {
      set_problem(problem);
      return;
    }
    map_drive(map.entries[i].drive, root);
  }
  choose_starting_drive();
}

void PosixHost::choose_starting_drive() {
  char cwd[host_path_size];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return;
  int best = 0;
  int best_depth = -1;
  for (int drive = 1; drive <= 26; ++drive) {
    const char* root = drive_root(drive);
    if (root == nullptr) continue;
    std::size_t n = std::strlen(root);
    if (std::strncmp(cwd, root, n) != 0 || (cwd[n] != '/' && cwd[n] != '\0')) continue;
    int depth = 0;
    for (const char* p = root; *p; ++p) depth += *p == '/';
    if (depth > best_depth) {
      best = drive;
      best_depth = depth;
    }
  }
  if (best == 0) return;
  const char* rest = cwd + std::strlen(drive_root(best));
  if (*rest == '/') ++rest;
  start_on(best, rest);
}

bool PosixHost::find_entry(const char* host_dir, const char* name, Entry kind, char* found,
                           std::size_t size) {
  if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
      std::strchr(name, '/') != nullptr)
    return false;
  char path[host_path_size];
  if (!child_path(host_dir, name, path, sizeof path)) return false;
  if (is_kind(path, kind)) return copy_text(name, found, size);

  DIR* dir = ::opendir(host_dir);
  if (dir == nullptr) return false;
  char best[256] = {};
  std::size_t length = std::strlen(name);
  while (const dirent* e = ::readdir(dir)) {
    const char* n = e->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    if (std::strlen(n) != length || length >= sizeof best || !same_ignoring_case(n, name)) continue;
    if (best[0] != '\0' && std::strcmp(n, best) >= 0) continue;
    if (!child_path(host_dir, n, path, sizeof path) || !is_kind(path, kind)) continue;
    std::memcpy(best, n, length + 1);
  }
  ::closedir(dir);
  return best[0] != '\0' && copy_text(best, found, size);
}

bool PosixHost::enter_host_directory(const char* host_dir) { return ::chdir(host_dir) == 0; }

// Files.

FileHandle PosixHost::open_read(const char* name) {
  char path[host_path_size];
  if (!bare_name_path(name, Entry::any, true, path, sizeof path)) return no_file;
  int fd;
  do fd = ::open(path, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return no_file;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return no_file;
  }
  return fd;
}

long PosixHost::read(FileHandle file, char* buf, std::size_t size) {
  if (size > static_cast<std::size_t>(LONG_MAX)) size = static_cast<std::size_t>(LONG_MAX);
  ssize_t n;
  do n = ::read(file, buf, size);
  while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<long>(n);
}

FileHandle PosixHost::open_append(const char* name) {
  char path[host_path_size];
  if (!bare_name_path(name, Entry::any, false, path, sizeof path)) return no_file;
  int fd;
  do fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd < 0 ? no_file : fd;
}

FileHandle PosixHost::open_replacement(const char* name) {
  char path[host_path_size];
  if (!bare_name_path(name, Entry::any, false, path, sizeof path)) return no_file;
  Replacement* r = replacement(no_file);  // a free slot
  if (r == nullptr) return no_file;

  // The file replaced: the one found, or through a symbolic link the file
  // it points to (the link stays), or a new one under the name as given.
  char target[host_path_size];
  mode_t mode = new_file_mode_;
  struct stat st;
  if (::lstat(path, &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path, resolved) == nullptr || !copy_text(resolved, target, sizeof target) ||
          ::stat(target, &st) != 0)
        return no_file;
    } else if (!copy_text(path, target, sizeof target)) {
      return no_file;
    }
    if (!S_ISREG(st.st_mode)) return no_file;
    mode = static_cast<mode_t>(st.st_mode & 07777);
  } else if (errno != ENOENT || !copy_text(path, target, sizeof target)) {
    return no_file;
  }

  // The new file goes in the target's own directory, so that rename can
  // put it in place in one step.
  static constexpr char temp_name[] = "/.zentu-XXXXXX";
  char temp[host_path_size];
  const char* slash = std::strrchr(target, '/');
  if (slash == nullptr) return no_file;
  std::size_t dir_length = static_cast<std::size_t>(slash - target);
  if (dir_length + sizeof temp_name > sizeof temp) return no_file;
  std::memcpy(temp, target, dir_length);
  std::memcpy(temp + dir_length, temp_name, sizeof temp_name);

  int fd;
  int slot;
  {
    SignalBlock block;
    fd = ::mkostemp(temp, O_CLOEXEC);
    if (fd < 0) return no_file;
    slot = register_temp_file(temp);
    if (slot < 0) {
      ::close(fd);
      ::unlink(temp);
      return no_file;
    }
  }
  r->file = fd;
  r->temp_slot = slot;
  r->written = r->handed = 0;
  std::memcpy(r->target, target, std::strlen(target) + 1);
  if (::fchmod(fd, mode) != 0) {
    discard_replacement(fd);
    return no_file;
  }
  return fd;
}

bool PosixHost::write(FileHandle file, const char* buf, std::size_t size) {
  if (Replacement* r = replacement(file)) {
    // A large bulletin goes to the disk while it is being written, so that
    // putting it in place does not wait for all of it at once.
    r->written += static_cast<off_t>(size);
    constexpr off_t chunk = 8 << 20;
    if (r->written - r->handed >= chunk) {
      ::posix_fadvise(file, r->handed, r->written - r->handed, POSIX_FADV_DONTNEED);
      r->handed = r->written;
    }
  }
  while (size > 0) {
    ssize_t n = ::write(file, buf, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buf += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

PosixHost::Replacement* PosixHost::replacement(FileHandle file) {
  for (Replacement& r : replacements_)
    if (r.file == file) return &r;
  return nullptr;
}

void PosixHost::drop(Replacement* r) {
  const char* temp = temp_file_path(r->temp_slot);
  {
    SignalBlock block;
    if (temp != nullptr) ::unlink(temp);
    forget_temp_file(r->temp_slot);
  }
  r->file = no_file;
  r->temp_slot = -1;
}

bool PosixHost::commit_replacement(FileHandle file) {
  Replacement* r = file == no_file ? nullptr : replacement(file);
  if (r == nullptr) return false;
  // A complete file takes the old one's place in one rename; readers see
  // either the old bulletin or the new one, never a part.
  bool ok = ::close(file) == 0;
  const char* temp = temp_file_path(r->temp_slot);
  ok = ok && temp != nullptr && ::rename(temp, r->target) == 0;
  if (ok) {
    SignalBlock block;
    forget_temp_file(r->temp_slot);
    r->file = no_file;
    r->temp_slot = -1;
    return true;
  }
  drop(r);
  return false;
}

void PosixHost::discard_replacement(FileHandle file) {
  Replacement* r = file == no_file ? nullptr : replacement(file);
  if (r == nullptr) return;
  ::close(file);
  drop(r);
}

void PosixHost::close(FileHandle file) {
  if (file == no_file) return;
  if (replacement(file) != nullptr) {
    discard_replacement(file);
    return;
  }
  ::close(file);
}

void PosixHost::write_console(const char* text, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a vanished terminal: the output is dropped
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

void PosixHost::exit_process(int code) {
  for (Replacement& r : replacements_)
    if (r.file != no_file) discard_replacement(r.file);
  ::_exit(code);
}

// The game's start.

bool PosixHost::find_program(const char* dir, const char* file_name, char* path, std::size_t size) {
  static constexpr const char* extensions[] = {".com", ".exe", ""};
  bool has_dot = std::strchr(file_name, '.') != nullptr;
  std::size_t n = std::strlen(file_name);
  char candidate[256];
  char found[256];
  for (const char* ext : extensions) {
    if (has_dot && ext[0] != '\0') continue;
    std::size_t le = std::strlen(ext);
    if (n + le + 1 > sizeof candidate) continue;
    std::memcpy(candidate, file_name, n);
    std::memcpy(candidate + n, ext, le + 1);
    if (find_entry(dir, candidate, Entry::file, found, sizeof found) &&
        child_path(dir, found, path, size) && ::access(path, X_OK) == 0)
      return true;
  }
  return false;
}

bool PosixHost::start_and_wait(const char* dos_path, const char* tail) {
  std::size_t tail_length = std::strlen(tail);
  if (tail_length > max_tail) return false;
  char dir[host_path_size];
  const char* file_name = nullptr;
  if (!resolve_file_directory(dos_path, dir, sizeof dir, &file_name) || file_name == nullptr ||
      file_name[0] == '\0')
    return false;
  char program[host_path_size];
  if (!find_program(dir, file_name, program, sizeof program)) return false;

  // argv: the program, then the words of the tail split on blanks.
  char words[max_tail + 1];
  std::memcpy(words, tail, tail_length + 1);
  char* argv[max_tail / 2 + 3];
  std::size_t argc = 0;
  argv[argc++] = program;
  for (char* p = words; *p;) {
    while (is_blank(*p)) *p++ = '\0';
    if (*p == '\0') break;
    argv[argc++] = p;
    while (*p && !is_blank(*p)) ++p;
  }
  argv[argc] = nullptr;

  // The game starts with every signal at its default and none blocked,
  // whatever this process ignores or holds back.
  posix_spawnattr_t attr;
  if (::posix_spawnattr_init(&attr) != 0) return false;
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
    failed = ::posix_spawn(&child, program, nullptr, &attr, argv, environ);
    if (failed == 0) set_forward_target(child);
  }
  ::posix_spawnattr_destroy(&attr);
  if (failed != 0) return false;

  // Wait for the end without reaping, so that a forwarded signal can never
  // reach a process that has taken the game's id after it.
  siginfo_t info;
  for (;;) {
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) == 0) break;
    if (errno != EINTR) break;
  }
  SignalBlock block;
  set_forward_target(0);
  int status;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// The clock.

Seconds PosixHost::now() { return static_cast<Seconds>(std::time(nullptr)); }

bool PosixHost::modified_time(const char* name, Seconds* out) {
  char path[host_path_size];
  struct stat st;
  if (!bare_name_path(name, Entry::any, true, path, sizeof path) || ::stat(path, &st) != 0)
    return false;
  *out = static_cast<Seconds>(st.st_mtime);
  return true;
}

void PosixHost::local_time_text(Seconds when, char out[26]) {
  // The program never sets a locale, so strftime speaks the C locale.
  ::tzset();
  std::time_t t = static_cast<std::time_t>(when);
  std::tm tm;
  if (static_cast<Seconds>(t) != when || ::localtime_r(&t, &tm) == nullptr ||
      std::strftime(out, 26, "%a %b %d %H:%M:%S %Y\n", &tm) != 25)
    std::memcpy(out, "??? ??? ?? ??:??:?? ????\n", 26);
}

}  // namespace zentu
