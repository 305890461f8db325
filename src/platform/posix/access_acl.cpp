// Whom a file's access ACL lets write it.
#include "platform/posix/access_acl.hpp"

#include <cstdio>

namespace zentu {
namespace {

// Built byte by byte, lowest first, so neither the host's byte order nor the alignment of p
// matters.
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would not fit.
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Checks no bounds, so i must be below the count taken from the size. Entry 1 starts at 4 + 8 =
// 12: tag at 12, permissions at 14, id at 16.
AclEntry entry_at(const unsigned char* data, std::size_t i) {
  const unsigned char* p = data + acl_header_size + i * acl_entry_size;
  return {u16(p), u16(p + 2), u32(p + 4)};
}

bool known_tag(std::uint16_t tag) {
  return tag == acl_user_obj || tag == acl_user || tag == acl_group_obj || tag == acl_group ||
         tag == acl_mask || tag == acl_other;
}

}  // namespace

AclFinding judge_access_acl(const unsigned char* data, std::size_t size, gid_t owning_group,
                            const RunningAccount& account) {
  AclFinding f;
  // The size test keeps the unsigned subtraction from wrapping on fewer than 4 bytes.
  const std::size_t count = size >= acl_header_size ? (size - acl_header_size) / acl_entry_size : 0;
  // The version is read last, once the size is known to cover it. 28 bytes give 3 entries; 27
  // leave a remainder and are refused.
  if (size < acl_header_size || (size - acl_header_size) % acl_entry_size != 0 ||
      count > acl_max_entries || u32(data) != acl_version) {
    f.verdict = AclFinding::not_judged;
    return f;
  }
  // A pass of its own, as the mask may follow the entries it limits, and an unknown tag anywhere
  // must win over a writer found earlier.
  for (std::size_t i = 0; i < count; ++i) {
    const AclEntry e = entry_at(data, i);
    if (!known_tag(e.tag)) {
      f.verdict = AclFinding::not_judged;
      f.entry = e;
      return f;
    }
    if (e.tag == acl_mask) {
      f.has_mask = true;
      f.mask = e.perm;
    }
  }
  // Without a mask (an ACL of the three base entries) the entries count as
  // they stand.
  const bool mask_writes = !f.has_mask || (f.mask & acl_write) != 0;
  if (!mask_writes) return f;
  for (std::size_t i = 0; i < count; ++i) {
    AclEntry e = entry_at(data, i);
    if ((e.perm & acl_write) == 0) continue;
    // The first writer in stored order is reported; later ones are not looked at.
    if (e.tag == acl_user && e.id != 0 && e.id != account.user) {
      f.verdict = AclFinding::user_writes;
      f.entry = e;
      return f;
    }
    // The stored id of this entry names no group, so the file's own group replaces it for the
    // membership test and for the finding.
    if (e.tag == acl_group_obj) e.id = static_cast<std::uint32_t>(owning_group);
    if ((e.tag == acl_group_obj || e.tag == acl_group) &&
        (account.is_root() || !account.in_group(static_cast<gid_t>(e.id)))) {
      f.verdict = AclFinding::group_writes;
      f.entry = e;
      return f;
    }
  }
  return f;
}

// The longest named text, "group:4294967295:rwx", takes 21 bytes with its terminator; snprintf
// cuts longer text to size.
void acl_entry_text(const AclEntry& entry, char* out, std::size_t size) {
  if (size == 0) return;
  const char perms[] = {(entry.perm & 4) != 0 ? 'r' : '-', (entry.perm & 2) != 0 ? 'w' : '-',
                        (entry.perm & 1) != 0 ? 'x' : '-', '\0'};
  const unsigned long id = entry.id;
  switch (entry.tag) {
    case acl_user:
      std::snprintf(out, size, "user:%lu:%s", id, perms);
      return;
    case acl_group:
      std::snprintf(out, size, "group:%lu:%s", id, perms);
      return;
    case acl_group_obj:
      std::snprintf(out, size, "group::%s", perms);
      return;
    case acl_user_obj:
      std::snprintf(out, size, "user::%s", perms);
      return;
    case acl_mask:
      std::snprintf(out, size, "mask::%s", perms);
      return;
    case acl_other:
      std::snprintf(out, size, "other::%s", perms);
      return;
    default:
      std::snprintf(out, size, "tag %u", static_cast<unsigned>(entry.tag));
      return;
  }
}

}  // namespace zentu
