// Whom a file or directory lets change it.
#include "platform/posix/file_trust.hpp"

#include <sys/stat.h>

#include <cstdio>

namespace zentu {

bool RunningAccount::in_group(gid_t group) const {
  for (std::size_t i = 0; i < group_count; ++i)
    if (groups[i] == group) return true;
  return false;
}

Distrust component_distrust(uid_t owner, gid_t group, mode_t mode, const RunningAccount& account,
                            TrustPosition position) {
  if (owner != 0 && owner != account.user) return Distrust::foreign_owner;
  // In a sticky directory only an entry's owner (or root) may remove or
  // rename it: what root and the running user put there stays theirs.
  const bool sticky_above =
      S_ISDIR(mode) && (mode & S_ISVTX) != 0 && position == TrustPosition::above_program_directory;
  if (sticky_above) return Distrust::none;
  if ((mode & S_IWOTH) != 0) return Distrust::other_writable;
  // The group of the BBS account may keep a writable game directory when
  // the run is that account's; root trusts no group.
  if ((mode & S_IWGRP) != 0 && (account.is_root() || !account.in_group(group)))
    return Distrust::group_writable;
  return Distrust::none;
}

bool hard_links_trusted(std::uint64_t link_count, uid_t file_owner, uid_t directory_owner,
                        mode_t directory_mode, uid_t user) {
  if (link_count <= 1) return true;
  if (file_owner != user) return false;
  if (user != 0) return true;
  // Root's own file linked into a directory another account may write can
  // be that account's link to it.
  const bool others_write = (directory_owner != 0) || (directory_mode & (S_IWGRP | S_IWOTH)) != 0;
  return !others_write;
}

void distrust_reason(Distrust why, uid_t owner, gid_t group, bool running_as_root, char* out,
                     std::size_t size) {
  if (size == 0) return;
  switch (why) {
    case Distrust::foreign_owner:
      std::snprintf(out, size, "is owned by uid %lu (%s)", static_cast<unsigned long>(owner),
                    running_as_root ? "run zentu as the BBS account, or chown it to root"
                                    : "chown it to root or to the account zentu runs as");
      return;
    case Distrust::group_writable:
      std::snprintf(out, size, "may be written by group %lu (%s)",
                    static_cast<unsigned long>(group),
                    running_as_root ? "run zentu as the BBS account, or chmod g-w" : "chmod g-w");
      return;
    case Distrust::other_writable:
      std::snprintf(out, size, "may be written by every account (chmod o-w)");
      return;
    case Distrust::refused_link:
      std::snprintf(out, size,
                    "is reached through a symbolic link that is not followed (owned by another "
                    "account, leading outside every drive, or too many)");
      return;
    case Distrust::none:
      break;
  }
  out[0] = '\0';
}

}  // namespace zentu
