// The POSIX host: files at resolved places, and bulletins replaced whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/host_path.hpp"
#include "platform/posix_host.hpp"

namespace zentu {
namespace {

Opened failed(int error) { return {no_file, host_error_from_errno(error)}; }

Opened failed(HostError::Kind kind) { return {no_file, {kind, 0}}; }

}  // namespace

Opened PosixHost::open_read(const Place& place) {
  int fd;
  do fd = ::open(place.path, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return failed(HostError::not_a_file);
  }
  for (FileHandle& f : open_files_)
    if (f == no_file) {
      f = fd;
      break;
    }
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
  int fd;
  do fd = ::open(place.path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno);
  for (FileHandle& f : open_files_)
    if (f == no_file) {
      f = fd;
      break;
    }
  return {fd, {}};
}

Opened PosixHost::open_log(const Place& place) {
  int fd;
  // O_NONBLOCK: opening a FIFO without a reader fails at once instead of
  // waiting; the file's kind is checked before anything is written.
  do fd = ::open(place.path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return failed(HostError::not_a_file);
  }
  for (FileHandle& f : open_files_)
    if (f == no_file) {
      f = fd;
      break;
    }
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

Opened PosixHost::open_replacement(const Place& place) {
  const char* path = place.path;
  Replacement* r = replacement(no_file);  // a free slot
  if (r == nullptr) return failed(HostError::other);

  // The file replaced: the one found, or through a symbolic link the file
  // it points to (the link stays), or a new one under the name as given.
  char target[host_path_size];
  mode_t mode = new_file_mode_;
  struct stat st;
  if (::lstat(path, &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path, resolved) == nullptr) return failed(errno);
      if (!copy_host_path(resolved, target, sizeof target)) return failed(HostError::too_long);
      if (::stat(target, &st) != 0) return failed(errno);
    } else if (!copy_host_path(path, target, sizeof target)) {
      return failed(HostError::too_long);
    }
    if (!S_ISREG(st.st_mode)) return failed(HostError::not_a_file);
    mode = static_cast<mode_t>(st.st_mode & 07777);
  } else if (errno != ENOENT) {
    return failed(errno);
  } else if (!copy_host_path(path, target, sizeof target)) {
    return failed(HostError::too_long);
  }

  // The new file goes in the target's own directory, so that rename can
  // put it in place in one step.
  static constexpr char temp_name[] = "/.zentu-XXXXXX";
  char temp[host_path_size];
  const char* slash = std::strrchr(target, '/');
  if (slash == nullptr) return failed(HostError::other);
  std::size_t dir_length = static_cast<std::size_t>(slash - target);
  if (dir_length + sizeof temp_name > sizeof temp) return failed(HostError::too_long);
  std::memcpy(temp, target, dir_length);
  std::memcpy(temp + dir_length, temp_name, sizeof temp_name);

  int fd;
  int slot;
  {
    SignalBlock block;
    fd = ::mkostemp(temp, O_CLOEXEC);
    if (fd < 0) return failed(errno);
    slot = register_temp_file(temp);
    if (slot < 0) {
      ::close(fd);
      ::unlink(temp);
      return failed(HostError::other);
    }
  }
  r->file = fd;
  r->temp_slot = slot;
  r->written = r->handed = 0;
  std::memcpy(r->target, target, std::strlen(target) + 1);
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    discard_replacement(fd);
    return failed(error);
  }
  return {fd, {}};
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
  struct stat st;
  if (::stat(place.path, &st) != 0) return false;
  *out = static_cast<Seconds>(st.st_mtime);
  return true;
}

}  // namespace zentu
