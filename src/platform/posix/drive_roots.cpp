// The directories of a ZENTU_DRIVES map on POSIX.
#include "platform/posix/drive_roots.hpp"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/host.hpp"

namespace zentu {

// Resolves a map entry's directory to an absolute path free of links, or writes a problem line
// about that entry. check_drive_map runs the same resolution over the entries in order and
// discards the roots, stopping at the first failure, so the problem line is that of the earliest
// bad entry.
bool drive_entry_root(const DriveMapEntry& entry, char* root, std::size_t root_size, char* problem,
                      std::size_t size) {
  static_assert(PATH_MAX <= host_path_size, "a resolved path must fit a host path");
  char dir[host_path_size];
  char resolved[PATH_MAX];
  struct stat st;
  bool ok = entry.dir_length < sizeof dir;
  if (ok) {
    // The entry's text is taken by length, while stat and realpath need a terminator; the strict
    // comparison above keeps a byte for it.
    std::memcpy(dir, entry.dir, entry.dir_length);
    dir[entry.dir_length] = '\0';
    ok = ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && ::realpath(dir, resolved) != nullptr;
  }
  if (ok) {
    // realpath leaves a final '/' only on the root itself, so a length of 1 can mean nothing else.
    std::size_t n = std::strlen(resolved);
    if (n == 1) n = 0;  // the host's root is ""
    ok = n < root_size;
    if (ok) {
      std::memcpy(root, resolved, n);
      root[n] = '\0';
    }
  }
  if (!ok) drive_entry_problem(entry, drive_entry_missing, problem, size);
  return ok;
}

bool check_drive_map(const DriveMap& map, char* problem, std::size_t size) {
  char root[host_path_size];
  for (int i = 0; i < map.count; ++i)
    if (!drive_entry_root(map.entries[i], root, sizeof root, problem, size)) return false;
  return true;
}

}  // namespace zentu
