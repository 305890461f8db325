// Whom a file's access ACL lets write it: the system.posix_acl_access
// attribute read in the kernel's binary form (a 4-byte version, then 8
// bytes an entry: tag, permissions, id, little-endian), judged against the
// account that runs. No system call is made here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/posix/file_trust.hpp"

namespace zentu {

inline constexpr char access_acl_attribute[] = "system.posix_acl_access";
inline constexpr std::uint32_t acl_version = 2;
inline constexpr std::size_t acl_header_size = 4;
inline constexpr std::size_t acl_entry_size = 8;
// More entries than this are not judged (the file is then untrusted).
inline constexpr std::size_t acl_max_entries = 1024;
inline constexpr std::size_t acl_buffer_size = acl_header_size + acl_entry_size * acl_max_entries;

// The tags of the entries.
inline constexpr std::uint16_t acl_user_obj = 0x01;
inline constexpr std::uint16_t acl_user = 0x02;
inline constexpr std::uint16_t acl_group_obj = 0x04;
inline constexpr std::uint16_t acl_group = 0x08;
inline constexpr std::uint16_t acl_mask = 0x10;
inline constexpr std::uint16_t acl_other = 0x20;
inline constexpr std::uint16_t acl_write = 0x02;

struct AclEntry {
  std::uint16_t tag = 0;
  std::uint16_t perm = 0;
  std::uint32_t id = 0;  // the user or group of a named entry
};

// What an access ACL says of the file's writers besides its owner and
// every account (the mode's other bits).
struct AclFinding {
  enum Verdict : std::uint8_t {
    trusted,       // no one else may write
    user_writes,   // a named user other than root and the running user
    group_writes,  // the owning group or a named group not trusted (file_trust.hpp)
    not_judged,    // malformed, or more entries than acl_max_entries
  };
  Verdict verdict = trusted;
  // The entry that lets another account write (its id is the owning
  // group's for the owning-group entry), and the mask it passes through.
  AclEntry entry;
  bool has_mask = false;
  std::uint16_t mask = 0;
};

// Judges the attribute's size bytes at data for a file of owning_group, for
// the account: an entry that gives write, through the mask when there is
// one, to a named user other than root and account.user, or to a group
// (the owning group by its own entry, not by the mode's group bits) that
// the account may not trust (root trusts none, another account those it is
// in), is the finding.
AclFinding judge_access_acl(const unsigned char* data, std::size_t size, gid_t owning_group,
                            const RunningAccount& account);

// "user:1000:rw-" (named), "group::rwx" (owning group), into out (at least
// 24 bytes).
void acl_entry_text(const AclEntry& entry, char* out, std::size_t size);

}  // namespace zentu
