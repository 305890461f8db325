// Regular files opened without blocking, at places the walk found.
#include "platform/posix/safe_open.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix/file_trust.hpp"

namespace zentu {

namespace {

#ifdef __linux__
// The file systems whose files are the kernel's interfaces, not data.
constexpr unsigned long pseudo_file_systems[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0xcafe4a11,  // bpf
    0xde5e81e4,  // efivarfs
    0x62656570,  // configfs
    0x42494e4d,  // binfmt_misc
    0x6165676c,  // pstore
    0xf97cff8c,  // selinuxfs
    0x65735543,  // fusectl
    0x6e667364,  // nfsd
    0x67596969,  // rpc_pipefs
    0x19800202,  // mqueue
    0x958458f6,  // hugetlbfs
    0xa647361,   // functionfs
};
#endif

// Whether fd, on device dev, is on a pseudo file system. Each of them is
// mounted without a block device (major number 0), so that only such a
// device is asked for its type.
bool on_pseudo_file_system(int fd, dev_t dev) {
#ifdef __linux__
  if (major(dev) != 0) return false;
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  return pseudo_file_system_type(static_cast<unsigned long>(fs.f_type) & 0xffffffffUL);
#else
  (void)fd;
  (void)dev;
  return false;
#endif
}

// A file with st's links, found in the place's directory, may be opened:
// hard_links_trusted.
bool links_trusted(const HeldPlace& place, const struct stat& st) {
  if (st.st_nlink <= 1) return true;
  struct stat dir;
  if (::fstat(place.directory, &dir) != 0) return false;
  return hard_links_trusted(static_cast<std::uint64_t>(st.st_nlink), st.st_uid, dir.st_uid,
                            dir.st_mode, ::geteuid());
}

}  // namespace

bool pseudo_file_system_type(unsigned long type) {
#ifdef __linux__
  for (unsigned long t : pseudo_file_systems)
    if (t == type) return true;
#else
  (void)type;
#endif
  return false;
}

int open_regular_at(const HeldPlace& place, OpenFor purpose, mode_t create_mode) {
  // Looked at before it is opened, so that no device is ever opened, and
  // opened without blocking, so that a FIFO put there meanwhile cannot hold
  // the run; the descriptor must then be the same regular file.
  struct stat before;
  const bool exists = looked_at(place, &before);
  if (exists && !S_ISREG(before.st_mode)) {
    errno = S_ISDIR(before.st_mode) ? EISDIR : ENXIO;
    return -1;
  }
  if (!exists && (errno != ENOENT || purpose == OpenFor::reading)) return -1;
  // Nothing of a pseudo file system is opened, for appending least of all,
  // and nothing is created in one (a file made in mqueue is a message
  // queue).
  struct stat directory;
  const bool pseudo = exists ? on_pseudo_file_system(place.directory, before.st_dev)
                             : ::fstat(place.directory, &directory) == 0 &&
                                   on_pseudo_file_system(place.directory, directory.st_dev);
  if (pseudo) {
    errno = ENXIO;
    return -1;
  }
  if (exists && !links_trusted(place, before)) {
    errno = EMLINK;
    return -1;
  }
  int flags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  // A log is read as well: its last byte tells whether a line end is due.
  flags |= purpose == OpenFor::reading   ? O_RDONLY
           : purpose == OpenFor::logging ? (O_RDWR | O_APPEND | O_CREAT)
                                         : (O_WRONLY | O_APPEND | O_CREAT);
  int fd;
  do fd = ::openat(place.directory, place.name, flags, create_mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    (!exists || (st.st_dev == before.st_dev && st.st_ino == before.st_ino));
  const int refused = !same                                  ? 0
                      : on_pseudo_file_system(fd, st.st_dev) ? ENXIO
                      : !links_trusted(place, st)            ? EMLINK
                                                             : 0;
  if (refused != 0) {
    ::close(fd);
    errno = refused;
    return -1;
  }
  // The status flags are the ones asked for, less O_NONBLOCK.
  if (!same || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int open_regular(const char* path, OpenFor purpose, const LinkRule& rule, mode_t create_mode,
                 WalkCache* cache) {
  HeldPlace place;
  if (!resolve_place(path, rule, &place, cache)) return -1;
  int fd = open_regular_at(place, purpose, create_mode);
  release_place(&place);
  return fd;
}

}  // namespace zentu
