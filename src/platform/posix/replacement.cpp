// Replacement files: a temporary file beside the one replaced, which keeps
// only what it may keep of it, then takes its name.
#include "platform/posix/replacement.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/random.h>
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/posix/access_acl.hpp"
#include "platform/posix/temp_files.hpp"

namespace zentu {

bool root_may_replace(mode_t mode) { return (mode & 0222) != 0; }

mode_t replacement_mode(mode_t old_mode) { return static_cast<mode_t>(old_mode & 0777); }

namespace {

// Six letters or digits for a temporary file's name: a generator seeded
// once per process. The names need not be secret: the file is made with
// O_EXCL in the directory held, so a name taken meanwhile only means
// another try.
std::uint64_t next_random() {
  static std::uint64_t state = 0;
  if (state == 0) {
#ifdef __linux__
    if (::getrandom(&state, sizeof state, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof state))
      state = 0;
#endif
    if (state == 0) {
      struct timespec ts;
      ::clock_gettime(CLOCK_REALTIME, &ts);
      state = static_cast<std::uint64_t>(ts.tv_nsec) ^
              (static_cast<std::uint64_t>(ts.tv_sec) << 20) ^
              (static_cast<std::uint64_t>(::getpid()) << 40);
    }
    state |= 1;
  }
  // splitmix64
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A new file ".zentu-" and six letters or digits in the directory held,
// readable and writable by its owner only.
int make_temp_file(int directory, char* name, std::size_t size) {
  static constexpr char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t prefix = sizeof temp_file_prefix - 1;
  constexpr auto temp_random = static_cast<std::size_t>(temp_file_random_length);
  if (prefix + temp_random + 1 > size) return -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t r = next_random();
    std::memcpy(name, temp_file_prefix, prefix);
    for (std::size_t i = 0; i < temp_random; ++i, r /= sizeof letters - 1)
      name[prefix + i] = letters[r % (sizeof letters - 1)];
    name[prefix + temp_random] = '\0';
    int fd;
    do fd = ::openat(directory, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  name[0] = '\0';
  return -1;
}

// A new file takes the directory's default ACL as its access ACL, whose
// named entries the mode set after would let write: it is removed, so that
// only the mode given rules the file.
bool drop_inherited_acl(int fd) {
#ifdef __linux__
  if (::fremovexattr(fd, access_acl_attribute) == 0) return true;
  return errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP;
#else
  (void)fd;
  return true;
#endif
}

}  // namespace

bool create_replacement(const HeldPlace& place, uid_t user, mode_t new_file_mode,
                        ReplacementFile* out) {
  out->file = -1;
  out->temp_name[0] = '\0';
  struct stat old;
  mode_t mode = new_file_mode;
  const bool exists = looked_at(place, &old);
  if (exists) {
    if (!S_ISREG(old.st_mode)) {
      // No regular file: why, as may_replace tells it.
      errno = S_ISDIR(old.st_mode) ? EISDIR : ENXIO;
      return false;
    }
    const bool may = user == 0 ? root_may_replace(old.st_mode)
                               : ::faccessat(place.directory, place.name, W_OK, AT_EACCESS) == 0;
    if (!may) return false;
    mode = replacement_mode(old.st_mode);
  } else if (errno != ENOENT) {
    return false;
  }
  int fd = make_temp_file(place.directory, out->temp_name, sizeof out->temp_name);
  if (fd < 0) return false;
  bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && drop_inherited_acl(fd);
  if (ok && exists && user == 0) ok = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  ok = ok && ::fchmod(fd, mode) == 0;
  if (!ok) {
    ::unlinkat(place.directory, out->temp_name, 0);
    ::close(fd);
    out->temp_name[0] = '\0';
    return false;
  }
  out->file = fd;
  return true;
}

bool commit_replacement_at(const HeldPlace& place, const ReplacementFile& file) {
  // Readers see the old file or the new one. The new file's data is on the
  // disk before this when the caller synced it: a power cut then leaves
  // the old file or the new one too, never an empty one.
  return ::renameat(place.directory, file.temp_name, place.directory, place.name) == 0;
}

void discard_replacement_at(const HeldPlace& place, const ReplacementFile& file) {
  if (file.temp_name[0] != '\0') ::unlinkat(place.directory, file.temp_name, 0);
}

}  // namespace zentu
