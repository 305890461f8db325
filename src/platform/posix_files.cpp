// The POSIX host: files at resolved places, opened under the link and
// file-kind rules of posix_safe_open, and bulletins replaced whole.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/host_path.hpp"
#include "platform/posix_host.hpp"
#include "platform/posix_temp_files.hpp"

namespace zentu {
namespace {

Opened failed(int error) { return {no_file, host_error_from_errno(error)}; }

Opened failed(HostError::Kind kind) { return {no_file, {kind, 0}}; }

// A safe open that did not open: the host's reason when it gave one, else a
// refused link or a file of another kind.
Opened refused_open() { return errno != 0 ? failed(errno) : failed(HostError::denied); }

}  // namespace

void PosixHost::remember(FileHandle file) {
  for (FileHandle& f : open_files_)
    if (f == no_file) {
      f = file;
      return;
    }
}

Opened PosixHost::open_read(const Place& place) {
  errno = 0;
  const int fd = open_regular(place.path, OpenFor::reading, rule_for(place), 0666, &walks_);
  if (fd < 0) return refused_open();
  remember(fd);
  return {fd, {}};
}

long PosixHost::read(FileHandle file, char* buf, std::size_t size) {
  if (size > static_cast<std::size_t>(LONG_MAX)) size = static_cast<std::size_t>(LONG_MAX);
  ssize_t n;
  do n = ::read(file, buf, size);
  while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<long>(n);
}

long PosixHost::read_at(FileHandle file, std::uint64_t offset, char* buf, std::size_t size) {
  if (size > static_cast<std::size_t>(LONG_MAX)) size = static_cast<std::size_t>(LONG_MAX);
  // An offset no file here can reach lies past every end.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return 0;
  ssize_t n;
  do n = ::pread(file, buf, size, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<long>(n);
}

Opened PosixHost::open_append(const Place& place) {
  errno = 0;
  const int fd = open_regular(place.path, OpenFor::appending, rule_for(place), 0666, &walks_);
  if (fd < 0) return refused_open();
  note_created(place);
  remember(fd);
  return {fd, {}};
}

Opened PosixHost::open_log(const Place& place) {
  // As open_append, but a new log is readable by all and writable by its
  // owner only (the umask applies as well).
  errno = 0;
  int fd = open_regular(place.path, OpenFor::logging, rule_for(place), 0644, &walks_);
  // A log this user may append to but not read is written without the look
  // at its last byte.
  if (fd < 0 && errno == EACCES) {
    errno = 0;
    fd = open_regular(place.path, OpenFor::appending, rule_for(place), 0644, &walks_);
  }
  if (fd < 0) return refused_open();
  note_created(place);
  remember(fd);
  return {fd, {}};
}

HostError PosixHost::may_write_directory(const HostDirectory& dir) {
  struct stat st;
  if (::stat(dir.path, &st) != 0) return host_error_from_errno(errno);
  if (!S_ISDIR(st.st_mode)) return {HostError::not_a_file, 0};
  if (::faccessat(AT_FDCWD, dir.path, W_OK | X_OK, AT_EACCESS) != 0)
    return host_error_from_errno(errno);
  return {};
}

namespace {

// What a look at the entry of a held place found: its status, or errno.
int status_at(const HeldPlace& held, struct stat* st) {
  return ::fstatat(held.directory, held.name, st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

}  // namespace

HostError PosixHost::may_append(const Place& place) {
  HeldPlace held;
  errno = 0;
  if (!resolve_place(place.path, rule_for(place), &held, &walks_))
    return errno != 0 ? host_error_from_errno(errno) : HostError{HostError::denied, 0};
  struct stat st;
  HostError e;
  if (const int error = status_at(held, &st); error == 0) {
    if (!S_ISREG(st.st_mode))
      e = {HostError::not_a_file, 0};
    else if (::faccessat(held.directory, held.name, W_OK, AT_EACCESS) != 0)
      e = host_error_from_errno(errno);
  } else if (error != ENOENT) {
    e = host_error_from_errno(error);
  } else if (::faccessat(held.directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    e = host_error_from_errno(errno);
  }
  release_place(&held);
  return e;
}

HostError PosixHost::may_replace(const Place& place) {
  HeldPlace held;
  errno = 0;
  if (!resolve_place(place.path, rule_for(place), &held, &walks_))
    return errno != 0 ? host_error_from_errno(errno) : HostError{HostError::denied, 0};
  struct stat st;
  HostError e;
  if (const int error = status_at(held, &st); error == 0) {
    // As create_replacement decides it.
    const bool may = user_ == 0 ? root_may_replace(st.st_mode)
                                : ::faccessat(held.directory, held.name, W_OK, AT_EACCESS) == 0;
    if (!S_ISREG(st.st_mode))
      e = {HostError::not_a_file, 0};
    else if (!may)
      e = {HostError::denied, EACCES};
  } else if (error != ENOENT) {
    e = host_error_from_errno(error);
  }
  release_place(&held);
  return e;
}

void PosixHost::sweep_once(const HeldPlace& place) {
  // Leftovers of earlier runs are looked for once in each directory a run
  // replaces files in: later ones could only be this run's own.
  Swept id{place.directory_dev, place.directory_ino};
  if (!place.identity_known) {
    struct stat st;
    if (::fstat(place.directory, &st) != 0) {
      sweep_stale_temp_files(place.directory, now());
      return;
    }
    id = {st.st_dev, st.st_ino};
  }
  for (int i = 0; i < swept_count_; ++i)
    if (swept_[i].dev == id.dev && swept_[i].ino == id.ino) return;
  sweep_stale_temp_files(place.directory, now());
  if (swept_count_ < temp_file_slots) swept_[swept_count_++] = id;
}

Opened PosixHost::open_replacement(const Place& place) {
  Replacement* r = replacement(no_file);  // a free slot
  if (r == nullptr) return failed(HostError::other);
  // The file replaced is the one the name resolves to under the link rule;
  // its directory stays held until the new file has taken its place, and
  // leftovers of runs that ended without cleaning up go first.
  errno = 0;
  if (!resolve_place(place.path, rule_for(place), &r->place, &walks_)) return refused_open();
  // The temporary file's name is registered under this descriptor: the
  // replacement holds one of its own, whatever the walks forget.
  if (!own_place(&r->place)) return failed(errno);
  sweep_once(r->place);
  int slot;
  {
    SignalBlock block;
    errno = 0;
    if (!create_replacement(r->place, user_, new_file_mode_, &r->made)) {
      release_place(&r->place);
      return refused_open();
    }
    // The handler removes it by this name: the directory's descriptor stays
    // open for as long as the file is registered.
    char temp[host_path_size];
    const int n = std::snprintf(temp, sizeof temp, "/proc/self/fd/%d/%s", r->place.directory,
                                r->made.temp_name);
    slot = n > 0 && static_cast<std::size_t>(n) < sizeof temp ? register_temp_file(temp) : -1;
    if (slot < 0) {
      ::close(r->made.file);
      discard_replacement_at(r->place, r->made);
      release_place(&r->place);
      return failed(HostError::other);
    }
  }
  if (!key_of(place, r->dir_key)) r->dir_key[0] = '\0';
  if (!copy_host_path(place.path + place.name_at, r->name, sizeof r->name)) r->dir_key[0] = '\0';
  r->file = r->made.file;
  r->temp_slot = slot;
  return {r->file, {}};
}

HostError PosixHost::write(FileHandle file, const char* buf, std::size_t size) {
  // A bulletin goes to the disk by the kernel's own writeback, as any file
  // written does: its name is swapped in without waiting for its blocks.
  while (size > 0) {
    ssize_t n = ::write(file, buf, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return host_error_from_errno(errno);
    if (n == 0) return host_error_from_errno(EIO);
    buf += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

namespace {

// The lock of a log that makes the look at its last byte and the write one
// step for every writer taking it; one that holds it for long is waited for
// no more than a moment (about a tenth of a second), then written without.
bool lock_log(int file) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const struct timespec pause = {0, 2000000};
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace

HostError PosixHost::append_line(FileHandle file, const char* line, std::size_t size) {
  const bool locked = lock_log(file);
  const HostError e = append_line_unlocked(file, line, size);
  if (locked) ::flock(file, LOCK_UN);
  return e;
}

HostError PosixHost::append_line_unlocked(FileHandle file, const char* line, std::size_t size) {
  struct stat st;
  char last = '\n';
  if (::fstat(file, &st) == 0 && st.st_size > 0 && ::pread(file, &last, 1, st.st_size - 1) != 1)
    last = '\n';  // not readable: no line end is added
  char line_end[] = "\n";
  struct iovec parts[2];
  int count = 0;
  if (last != '\n') parts[count++] = {line_end, 1};
  parts[count++] = {const_cast<char*>(line), size};
  const std::size_t total = size + (count == 2 ? 1 : 0);
  ssize_t n;
  do n = ::writev(file, parts, count);
  while (n < 0 && errno == EINTR);
  if (n < 0) return host_error_from_errno(errno);
  if (static_cast<std::size_t>(n) != total) return {HostError::other, 0};  // cut short
  return {};
}

PosixHost::Replacement* PosixHost::replacement(FileHandle file) {
  for (Replacement& r : replacements_)
    if (r.file == file) return &r;
  return nullptr;
}

void PosixHost::drop(Replacement* r) {
  {
    SignalBlock block;
    discard_replacement_at(r->place, r->made);
    forget_temp_file(r->temp_slot);
  }
  release_place(&r->place);
  r->file = no_file;
  r->temp_slot = -1;
}

bool PosixHost::commit_replacement(FileHandle file) {
  Replacement* r = file == no_file ? nullptr : replacement(file);
  if (r == nullptr) return false;
  // A complete file takes the old one's place in one rename; readers see
  // either the old bulletin or the new one, never a part.
  const bool ok = ::close(file) == 0 && commit_replacement_at(r->place, r->made);
  if (ok) {
    note_created(r->dir_key, r->name);
    // No signal block: forgetting is one store the handler reads whole, and
    // a handler that runs before it finds the temporary name gone.
    forget_temp_file(r->temp_slot);
    release_place(&r->place);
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
  for (FileHandle& f : open_files_)
    if (f == file) f = no_file;
  ::close(file);
}

void PosixHost::close_all() {
  for (Replacement& r : replacements_)
    if (r.file != no_file) discard_replacement(r.file);
  for (FileHandle& f : open_files_)
    if (f != no_file) {
      ::close(f);
      f = no_file;
    }
}

bool PosixHost::modified_time(const Place& place, Seconds* out) {
  // Under the same link rule as the opens: a file linked elsewhere tells
  // no time either.
  HeldPlace held;
  if (!resolve_place(place.path, rule_for(place), &held, &walks_)) return false;
  // The walk has just looked at the name.
  const bool found = held.looked && held.found;
  const struct stat st = held.seen;
  release_place(&held);
  if (!found) return false;
  *out = static_cast<Seconds>(st.st_mtime);
  return true;
}

}  // namespace zentu
