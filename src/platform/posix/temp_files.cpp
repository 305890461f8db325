// Recognising, locking and sweeping leftover temporary files.
#include "platform/posix/temp_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/directory_reader.hpp"
#include "text/ascii_case.hpp"

namespace zentu {
namespace {

bool is_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Locks and removes one candidate; the lock is taken on the file opened, and
// the name must still be that file when it is removed.
bool remove_if_unheld(int directory, const char* name, std::int64_t now) {
  struct stat st;
  // Another account's temporary is its own business, for root too.
  if (::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
      st.st_uid != ::geteuid() || !is_stale_age(static_cast<std::int64_t>(st.st_mtime), now))
    return false;
  int fd = ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held;
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_ino == st.st_ino &&
      held.st_dev == st.st_dev && held.st_uid == st.st_uid)
    removed = ::unlinkat(directory, name, 0) == 0;
  ::close(fd);
  return removed;
}

}  // namespace

bool is_temp_file_name(const char* name, bool any_case) {
  constexpr std::size_t prefix_length = sizeof temp_file_prefix - 1;
  for (std::size_t i = 0; i < prefix_length; ++i)
    if (name[i] != temp_file_prefix[i] &&
        !(any_case && ascii_upper(name[i]) == ascii_upper(temp_file_prefix[i])))
      return false;
  const char* rest = name + prefix_length;
  for (int i = 0; i < temp_file_random_length; ++i)
    if (!is_letter_or_digit(rest[i])) return false;
  return rest[temp_file_random_length] == '\0';
}

bool is_stale_age(std::int64_t modified, std::int64_t now) { return now - modified > stale_after; }

bool lock_temp_file(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

int sweep_stale_temp_files(int directory, std::int64_t now) {
  const int listing = open_for_listing(directory, ".");
  if (listing < 0) return 0;
  int removed = 0;
  {
    DirectoryReader reader(listing);
    DirectoryReader::Entry e;
    while (reader.next(&e))
      if (is_temp_file_name(e.name) && remove_if_unheld(directory, e.name, now)) ++removed;
  }
  ::close(listing);
  return removed;
}

}  // namespace zentu
