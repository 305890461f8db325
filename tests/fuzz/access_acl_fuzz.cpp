// Fuzz target: an access ACL's attribute bytes, judged for root and for
// another account. Whatever the bytes, the judge reads none past them, and
// a finding names an entry that the bytes hold and that lets another
// account write: its tag, write bit and id as there, through a mask that
// writes (or none).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/posix/access_acl.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Whether the well-formed attribute holds an entry with this tag, perm and
// (for a named one) id, and what its mask is.
bool holds(const std::uint8_t* data, std::size_t size, const AclEntry& e, gid_t owning) {
  for (std::size_t at = acl_header_size; at + acl_entry_size <= size; at += acl_entry_size) {
    const std::uint32_t id = static_cast<std::uint32_t>(data[at + 4]) |
                             (static_cast<std::uint32_t>(data[at + 5]) << 8) |
                             (static_cast<std::uint32_t>(data[at + 6]) << 16) |
                             (static_cast<std::uint32_t>(data[at + 7]) << 24);
    if (u16(data + at) != e.tag || u16(data + at + 2) != e.perm) continue;
    if (e.tag == acl_group_obj ? e.id == owning : e.id == id) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the account and the owning group; the rest, in a
  // buffer of its own, is the attribute.
  const bool root = (data[0] & 1) != 0;
  const gid_t owning = (data[0] & 2) != 0 ? 500 : 501;
  const std::vector<std::uint8_t> attr(data + 1, data + size);
  static const gid_t groups[] = {500};
  const RunningAccount account{root ? 0u : 1000u, groups, 1};
  const AclFinding f = judge_access_acl(attr.data(), attr.size(), owning, account);
  if (f.verdict == AclFinding::trusted || f.verdict == AclFinding::not_judged) return 0;
  check(holds(attr.data(), attr.size(), f.entry, owning), "the finding is an entry of the ACL");
  check((f.entry.perm & acl_write) != 0, "the entry found writes");
  check(!f.has_mask || (f.mask & acl_write) != 0, "through a mask that writes");
  if (f.verdict == AclFinding::user_writes) {
    check(f.entry.tag == acl_user && f.entry.id != 0 && f.entry.id != account.user,
          "a named user other than root and the account");
  } else {
    check(f.entry.tag == acl_group || f.entry.tag == acl_group_obj, "a group entry");
    check(root || f.entry.id != 500, "a group the account is not in");
  }
  return 0;
}
