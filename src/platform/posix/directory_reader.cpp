// Directory entries by getdents64 into the reader's own buffer, or by
// readdir where the host has no getdents64.
#include "platform/posix/directory_reader.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentu {
namespace {

// Turns an open directory descriptor into a run of entries, one for each successful call of
// next(), leaving out the two dot names. On Linux next() walks the records in the buffer and
// refills it once they are used up; elsewhere it reads a stream that the constructor opens and the
// destructor closes. The end and an error both set done_, so later calls return false at once, and
// failed_ tells the two apart.
DirectoryReader::Type type_of(unsigned char d_type) {
  switch (d_type) {
    case DT_DIR:
      return DirectoryReader::Type::directory;
    case DT_REG:
      return DirectoryReader::Type::file;
    case DT_LNK:
      return DirectoryReader::Type::link;
    case DT_UNKNOWN:
      return DirectoryReader::Type::unknown;
    default:
      return DirectoryReader::Type::other;
  }
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

DirectoryReader::DirectoryReader(int directory) : fd_(directory) {
#ifndef __linux__
  // closedir also closes the descriptor under its stream, so the stream gets a duplicate and the
  // caller's own stays open.
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
  if (dir == nullptr) {
    if (copy >= 0) ::close(copy);
    failed_ = done_ = true;
  }
  stream_ = dir;
#endif
}

DirectoryReader::~DirectoryReader() {
  if (stream_ != nullptr) ::closedir(static_cast<DIR*>(stream_));
}

bool DirectoryReader::next(Entry* out) {
#ifdef __linux__
  for (;;) {
    if (at_ >= size_) {
      if (done_) return false;
      ssize_t n;
      do n = ::getdents64(fd_, buf_, sizeof buf_);
      while (n < 0 && errno == EINTR);
      if (n <= 0) {
        failed_ = n < 0;
        done_ = true;
        return false;
      }
      size_ = static_cast<std::size_t>(n);
      at_ = 0;
    }
    // The name handed out points into buf_, so it holds only until a later call refills the
    // buffer.
    const auto* e = reinterpret_cast<const struct dirent64*>(buf_ + at_);
    at_ += e->d_reclen;
    if (is_dot_or_dot_dot(e->d_name)) continue;
    *out = {e->d_name, type_of(e->d_type)};
    return true;
  }
#else
  if (done_) return false;
  for (;;) {
    // readdir returns null both at the end and on an error, and sets errno only for the error, so
    // errno must be zero beforehand.
    errno = 0;
    const dirent* e = ::readdir(static_cast<DIR*>(stream_));
    if (e == nullptr) {
      failed_ = errno != 0;
      done_ = true;
      return false;
    }
    if (is_dot_or_dot_dot(e->d_name)) continue;
#ifdef DT_UNKNOWN
    *out = {e->d_name, type_of(e->d_type)};
#else
    *out = {e->d_name, Type::unknown};
#endif
    return true;
  }
#endif
}

int open_for_listing(int at, const char* path) {
  int fd;
  do fd = ::openat(at, path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace zentu
