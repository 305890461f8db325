// The POSIX host: files at resolved places, opened under the link and
// file-kind rules (walk, safe_open), and bulletins replaced whole
// (replacement).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/host_path.hpp"
#include "platform/posix/host.hpp"
#include "platform/posix/temp_files.hpp"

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

bool PosixHost::free_descriptors(int error) {
  if (error != EMFILE && error != ENFILE) return false;
  bool held = false;
  for (const WalkCache::Entry& e : walks_.entry) held = held || e.directory >= 0;
  forget_walks(&walks_);
  return held;
}

int PosixHost::open_place(const Place& place, OpenFor purpose, mode_t create_mode) {
  errno = 0;
  int fd = open_regular(place.path, purpose, rule_for(place), create_mode, &walks_);
  if (fd < 0 && free_descriptors(errno)) {
    // This walk keeps nothing: it holds two directories at the most.
    errno = 0;
    fd = open_regular(place.path, purpose, rule_for(place), create_mode, nullptr);
  }
  return fd;
}

Opened PosixHost::open_read(const Place& place) {
  const int fd = open_place(place, OpenFor::reading, 0666);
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
  const int fd = open_place(place, OpenFor::appending, 0666);
  if (fd < 0) return refused_open();
  note_created(place);
  remember(fd);
  return {fd, {}};
}

Opened PosixHost::open_log(const Place& place) {
  // As open_append, but a new log is readable by all and writable by its
  // owner only (the umask applies as well).
  errno = 0;
  int fd = open_place(place, OpenFor::logging, 0644);
  // A log this user may append to but not read is written without the look
  // at its last byte.
  if (fd < 0 && errno == EACCES) {
    errno = 0;
    fd = open_place(place, OpenFor::appending, 0644);
  }
  if (fd < 0) return refused_open();
  note_created(place);
  remember(fd);
  return {fd, {}};
}

HostError PosixHost::refused_link(const char* path) {
  TrustFailure f;
  f.why = Distrust::refused_link;
  copy_host_path(path, f.component, sizeof f.component);
  return untrusted(f);
}

HostError PosixHost::may_write_directory(const HostDirectory& dir) {
  // Reached as the run's files in it are, or not at all.
  errno = 0;
  if (!trusted_directory(dir.path, rule_for(dir.path, dir.given_host_path)) && errno == ELOOP)
    return refused_link(dir.path);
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
    return errno == ELOOP ? refused_link(place.path) : host_error_from_errno(errno);
  HostError why;
  if (held.found && !S_ISREG(held.seen.st_mode))
    why = {HostError::not_a_file, 0};
  else if (held.found &&
           (user_ == 0 ? !root_may_replace(held.seen.st_mode)
                       : ::faccessat(held.directory, held.name, W_OK, AT_EACCESS) != 0))
    why = {HostError::denied, EACCES};
  release_place(&held);
  return why;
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
  bool placed = resolve_place(place.path, rule_for(place), &r->place, &walks_);
  if (!placed && free_descriptors(errno)) {
    errno = 0;
    placed = resolve_place(place.path, rule_for(place), &r->place, nullptr);
  }
  if (!placed) return refused_open();
  // The temporary file's name is registered under this descriptor: the
  // replacement holds one of its own, whatever the walks forget.
  if (!own_place(&r->place) &&
      !(free_descriptors(errno) && resolve_place(place.path, rule_for(place), &r->place, nullptr)))
    return failed(errno);
  // Only a regular file is replaced: a FIFO, device or directory in its
  // place is no file to replace, whatever its permissions.
  struct stat old;
  if (looked_at(r->place, &old) && !S_ISREG(old.st_mode)) {
    release_place(&r->place);
    return failed(HostError::not_a_file);
  }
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
  r->written = 0;
  r->flushed = 0;
  return {r->file, {}};
}

HostError PosixHost::write(FileHandle file, const char* buf, std::size_t size) {
  std::size_t total = size;
  while (size > 0) {
    ssize_t n = ::write(file, buf, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return host_error_from_errno(n < 0 ? errno : EIO);
    buf += n;
    size -= static_cast<std::size_t>(n);
  }
#ifdef SYNC_FILE_RANGE_WRITE
  // A large bulletin goes to the disk while the rest of it is made: each
  // full stretch written starts its writeback, so that the sync at its end
  // waits for the last stretch only.
  if (Replacement* r = replacement(file); r != nullptr && file != no_file) {
    r->written += total;
    if (r->written - r->flushed >= writeback_stretch) {
      ::sync_file_range(file, static_cast<off_t>(r->flushed),
                        static_cast<off_t>(r->written - r->flushed), SYNC_FILE_RANGE_WRITE);
      r->flushed = r->written;
    }
  }
#else
  (void)total;
#endif
  return {};
}

namespace {

// The lock of a log that makes the look at its last byte and the write one
// step for every writer taking it: an open file description's write lock
// of the whole file (F_OFD_SETLK), which only a descriptor open for writing
// can take. A writer that holds it for long is waited for a moment (about a
// tenth of a second), then the line is written without it; a read lock
// (any reader of the log can take one) keeps no writer out and is not
// waited for; LogWait::never tries once.
struct flock whole_file(short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

bool lock_log(int file, LogWait wait) {
  for (int attempt = 0;; ++attempt) {
    struct flock lock = whole_file(F_WRLCK);
    if (::fcntl(file, F_OFD_SETLK, &lock) == 0) return true;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EACCES) || wait == LogWait::never || attempt == 50)
      return false;
    struct flock held = whole_file(F_WRLCK);
    if (::fcntl(file, F_OFD_GETLK, &held) == 0 && held.l_type == F_RDLCK) return false;
    const struct timespec pause = {0, 2000000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

HostError PosixHost::append_line(FileHandle file, const char* line, std::size_t size,
                                 LogWait wait) {
  const bool locked = lock_log(file, wait);
  const HostError e = append_line_unlocked(file, line, size);
  if (locked) {
    struct flock unlock = whole_file(F_UNLCK);
    ::fcntl(file, F_OFD_SETLK, &unlock);
  }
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

void PosixHost::start_writeback(FileHandle file) {
#ifdef SYNC_FILE_RANGE_WRITE
  // Only a start: the data goes out while the run makes the next file, and
  // sync_file then waits for what is left.
  if (file != no_file) ::sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
#endif
}

void PosixHost::drop_cached(FileHandle file) {
  // Only clean pages go: the data of an old bulletin, synced when it was
  // put in place.
  if (file != no_file) ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
}

HostError PosixHost::sync_file(FileHandle file) {
  if (file == no_file) return {HostError::other, EBADF};
  int rc;
  do rc = ::fdatasync(file);
  while (rc != 0 && errno == EINTR);
  return rc == 0 ? HostError{} : host_error_from_errno(errno);
}

namespace {

// The identity of a held place's directory: false when it cannot be told.
bool directory_identity(const HeldPlace& place, dev_t* dev, ino_t* ino) {
  if (place.identity_known) {
    *dev = place.directory_dev;
    *ino = place.directory_ino;
    return true;
  }
  struct stat st;
  if (::fstat(place.directory, &st) != 0) return false;
  *dev = st.st_dev;
  *ino = st.st_ino;
  return true;
}

}  // namespace

PosixHost::Synced* PosixHost::synced(dev_t dev, ino_t ino) {
  for (int i = 0; i < synced_count_; ++i)
    if (synced_[i].dev == dev && synced_[i].ino == ino) return &synced_[i];
  return nullptr;
}

void PosixHost::forget_synced(const HeldPlace& place) {
  dev_t dev;
  ino_t ino;
  if (!directory_identity(place, &dev, &ino)) return;
  if (Synced* s = synced(dev, ino)) *s = synced_[--synced_count_];
}

HostError PosixHost::sync_directory(const Place& place) {
  // The directory is found as the file's place was (through a trusted link
  // that is the directory the file really lies in), and opened for reading
  // through the descriptor held: a directory held for its walks only
  // (O_PATH) cannot be synced. One synced since the last commit into it
  // answers as it did then.
  HeldPlace held;
  errno = 0;
  if (!resolve_place(place.path, rule_for(place), &held, &walks_))
    return host_error_from_errno(errno != 0 ? errno : ENOENT);
  dev_t dev = 0;
  ino_t ino = 0;
  const bool known = directory_identity(held, &dev, &ino);
  if (const Synced* s = known ? synced(dev, ino) : nullptr) {
    release_place(&held);
    return s->error;
  }
  int dir;
  do dir = ::openat(held.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (dir < 0 && errno == EINTR);
  const int open_error = errno;
  release_place(&held);
  HostError why;
  if (dir < 0) {
    why = host_error_from_errno(open_error);
  } else {
    int rc;
    do rc = ::fsync(dir);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) why = host_error_from_errno(errno);
    ::close(dir);
  }
  if (known && synced_count_ < synced_slots) synced_[synced_count_++] = {dev, ino, why};
  return why;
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
  // either the old bulletin or the new one, never a part, and after a power
  // cut so does the disk once the file and its directory were synced.
  errno = 0;
  const bool ok = ::close(file) == 0 && commit_replacement_at(r->place, r->made);
  if (ok) {
    note_created(r->dir_key, r->name);
    forget_synced(r->place);
    // No signal block: forgetting is one store the handler reads whole, and
    // a handler that runs before it finds the temporary name gone.
    forget_temp_file(r->temp_slot);
    release_place(&r->place);
    r->file = no_file;
    r->temp_slot = -1;
    return true;
  }
  note_failure(errno != 0 ? host_error_from_errno(errno) : HostError{HostError::other, 0});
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
  errno = 0;
  if (!resolve_place(place.path, rule_for(place), &held, &walks_) &&
      !(free_descriptors(errno) && resolve_place(place.path, rule_for(place), &held, nullptr)))
    return false;
  // The walk has just looked at the name.
  const bool found = held.looked && held.found;
  const struct stat st = held.seen;
  release_place(&held);
  if (!found) return false;
  *out = static_cast<Seconds>(st.st_mtime);
  return true;
}

}  // namespace zentu
