// Whom a file or directory lets change it.
#include "platform/posix/file_trust.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "platform/posix/access_acl.hpp"
#include "platform/posix/script_interpreter.hpp"

namespace zentu {

// Weighs the owner, mode, groups and ACL finding that the caller has gathered, and puts a refusal
// into words. component_distrust runs its checks in a fixed order and returns the first reason
// that holds, with in_group settling whether a group's write is acceptable; hard_links_trusted
// answers separately for files with several links. distrust_reason then turns a Distrust into the
// phrase that follows the path. Nothing is kept between calls, so the verdict and its wording
// agree only when both are given the same owner, group and finding.
bool RunningAccount::in_group(gid_t group) const {
  for (std::size_t i = 0; i < group_count; ++i)
    if (groups[i] == group) return true;
  return false;
}

// The order decides which reason is reported when several hold: a 0777 directory of a foreign
// owner gives foreign_owner, not other_writable.
Distrust component_distrust(uid_t owner, gid_t group, mode_t mode, const RunningAccount& account,
                            TrustPosition position, const AclFinding* acl) {
  // The owner comes first because an owner can change the mode at will, whatever the bits say now.
  if (owner != 0 && owner != account.user) return Distrust::foreign_owner;
  // In a sticky directory only an entry's owner (or root) may remove or
  // rename it: what root and the running user put there stays theirs.
  const bool sticky_above =
      S_ISDIR(mode) && (mode & S_ISVTX) != 0 && position == TrustPosition::above_program_directory;
  // Returns before the write bits and the ACL are looked at. The owner check must already have
  // passed, since a sticky directory's own owner may still remove entries in it.
  if (sticky_above) return Distrust::none;
  if ((mode & S_IWOTH) != 0) return Distrust::other_writable;
  // An ACL's mask does not limit the entry for others, so the S_IWOTH test above holds with or
  // without an ACL. Each verdict listed here returns, which keeps the mode's group bits from being
  // judged below when they are really the mask.
  if (acl != nullptr) {
    switch (acl->verdict) {
      case AclFinding::user_writes:
        return Distrust::acl_user_writable;
      case AclFinding::group_writes:
        return Distrust::acl_group_writable;
      case AclFinding::not_judged:
        return Distrust::acl_not_judged;
      case AclFinding::trusted:
        return Distrust::none;  // its group entry through the mask decided
    }
  }
  // The group of the BBS account may keep a writable game directory when
  // the run is that account's; root trusts no group.
  if ((mode & S_IWGRP) != 0 && (account.is_root() || !account.in_group(group)))
    return Distrust::group_writable;
  // A group's write gets this far only without an ACL and for a member other than root: 02775 with
  // group 500 passes for uid 1000 in group 500, but not for root in the same group.
  return Distrust::none;
}

bool hard_links_trusted(std::uint64_t link_count, uid_t file_owner, uid_t directory_owner,
                        mode_t directory_mode, uid_t user) {
  // With a single link the name that was found is the only one, so neither owner is asked about.
  if (link_count <= 1) return true;
  if (file_owner != user) return false;
  // From here on only root is left; for other users the directory's owner and mode play no part.
  if (user != 0) return true;
  // Root's own file linked into a directory another account may write can
  // be that account's link to it.
  const bool others_write = (directory_owner != 0) || (directory_mode & (S_IWGRP | S_IWOTH)) != 0;
  // The sticky bit does not help here: 01777 still has S_IWOTH set and is refused. A 0755
  // directory of uid 1000 is refused too, because its owner can write it.
  return !others_write;
}

namespace {

// "group::rwx (mask rwx)" for the finding's entry.
void acl_entry_shown(const AclFinding& acl, char* out, std::size_t size) {
  char entry[32];
  acl_entry_text(acl.entry, entry, sizeof entry);
  // Without a mask the entry's permissions apply as they stand; with one, only the bits in both
  // take effect, so both are shown.
  if (!acl.has_mask) {
    std::snprintf(out, size, "%s", entry);
    return;
  }
  char mask[32];
  // The mask is passed as an entry of its own, with id 0, to get the same formatting: mask 7 gives
  // "mask::rwx".
  acl_entry_text({acl_mask, acl.mask, 0}, mask, sizeof mask);
  std::snprintf(out, size, "%s (%s)", entry, mask);
}

}  // namespace

void distrust_reason(Distrust why, uid_t owner, gid_t group, bool running_as_root, char* out,
                     std::size_t size, const AclFinding* acl) {
  // Leaves a zero-sized buffer untouched; the write of out[0] at the end needs at least one byte.
  if (size == 0) return;
  char shown[80] = "";
  if (acl != nullptr) acl_entry_shown(*acl, shown, sizeof shown);
  switch (why) {
    case Distrust::acl_user_writable:
      std::snprintf(out, size,
                    "has the ACL entry %s, which lets uid %lu write it (setfacl -x u:%lu)", shown,
                    acl != nullptr ? static_cast<unsigned long>(acl->entry.id) : 0UL,
                    acl != nullptr ? static_cast<unsigned long>(acl->entry.id) : 0UL);
      return;
    case Distrust::acl_group_writable: {
      const bool own = acl == nullptr || acl->entry.tag == acl_group_obj;
      // The finding's id wins over group even for the owning group's entry, so whoever fills in
      // the finding must set entry.id there as well.
      const unsigned long id = acl != nullptr ? acl->entry.id : static_cast<unsigned long>(group);
      char mend[48];
      if (own) {
        const unsigned perm = acl != nullptr ? acl->entry.perm : 0u;
        // The owning group's entry cannot be removed with setfacl -x, so it is set again without
        // its write bit: perm 7 gives g::r-x and perm 6 gives g::r--.
        std::snprintf(mend, sizeof mend, "setfacl -m g::%c-%c", (perm & 4) != 0 ? 'r' : '-',
                      (perm & 1) != 0 ? 'x' : '-');
      } else {
        std::snprintf(mend, sizeof mend, "setfacl -x g:%lu", id);
      }
      std::snprintf(out, size, "has the ACL entry %s, which lets group %lu write it (%s%s)", shown,
                    id, running_as_root ? "run zentu as the BBS account, or " : "", mend);
      return;
    }
    case Distrust::pseudo_file_system:
      std::snprintf(out, size,
                    "is a directory of a pseudo file system such as /proc, whose links lead "
                    "elsewhere than they say (name the program's directory itself)");
      return;
    case Distrust::interpreter_through_env:
      std::snprintf(out, size,
                    "starts its #! interpreter through env, which would find it on a PATH no one "
                    "checked (name the interpreter by its absolute path)");
      return;
    case Distrust::interpreter_not_absolute:
      std::snprintf(out, size,
                    "names a #! interpreter that is no absolute path, which would be found from "
                    "the current directory (name it by its absolute path)");
      return;
    case Distrust::interpreter_unclear:
      std::snprintf(out, size, "has a #! line that names no interpreter within its first %lu bytes",
                    static_cast<unsigned long>(script_head_size));
      return;
    case Distrust::too_many_interpreters:
      std::snprintf(out, size, "starts through more than %d #! interpreters in a row",
                    max_interpreters);
      return;
    case Distrust::setting_unusable:
      std::snprintf(out, size,
                    "is unset or names no absolute path of a directory (set it to a directory of "
                    "root's or of the account zentu runs as)");
      return;
    case Distrust::acl_not_judged:
      std::snprintf(out, size,
                    "has an access ACL that cannot be read or judged (malformed, or over %lu "
                    "entries; setfacl -b removes it)",
                    static_cast<unsigned long>(acl_max_entries));
      return;
    case Distrust::foreign_owner:
      // The width of uid_t and gid_t differs between platforms, so ids are cast to match %lu.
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
  // A value without a case in the switch would end here too and give an empty reason.
  out[0] = '\0';
}

}  // namespace zentu
