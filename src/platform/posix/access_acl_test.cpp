// Tests of judging an access ACL's binary form: its limits on both sides,
// the mask, and whose write is trusted.
#include "platform/posix/access_acl.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zentu {
namespace {

constexpr uid_t bbs = 1000;
constexpr gid_t bbs_group = 500;
constexpr gid_t other_group = 501;
constexpr gid_t bbs_groups[] = {bbs_group};
// Root is given bbs_group too, so a finding on that group as root shows that membership does not
// count for root.
constexpr gid_t root_groups[] = {0, bbs_group};
const RunningAccount as_bbs{bbs, bbs_groups, 1};
const RunningAccount as_root{0, root_groups, 2};
// Stored in entries that name nobody. judge_access_acl must put the owning group's id in its
// place, or the owning-group cases would report this value.
constexpr std::uint32_t undefined_id = 0xffffffffu;

// The attribute as the kernel stores it: version, then each entry.
std::vector<unsigned char> acl(std::initializer_list<AclEntry> entries,
                               std::uint32_t version = acl_version) {
  std::vector<unsigned char> out;
  // Writes the lowest byte first, whatever the host's order: version 2 becomes 02 00 00 00.
  auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put(version, 4);
  // The widths 2 + 2 + 4 add up to acl_entry_size, so the size check accepts whatever is built
  // here.
  for (const AclEntry& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return out;
}

// The three entries every ACL has, with group_perm for the owning group.
std::vector<AclEntry> base(std::uint16_t group_perm) {
  return {{acl_user_obj, 7, undefined_id},
          {acl_group_obj, group_perm, undefined_id},
          {acl_other, 5, undefined_id}};
}

// The owning group defaults to one that as_bbs is in, so an owning-group write is trusted for that
// account and found for root.
AclFinding judge(const std::vector<unsigned char>& data, const RunningAccount& account,
                 gid_t owning = bbs_group) {
  return judge_access_acl(data.data(), data.size(), owning, account);
}

// acl() takes only an initializer list, so the joined entries are encoded one at a time and each
// one's 4-byte version is dropped behind the single header. The added entries follow acl_other,
// which puts the mask after the entries it limits. Two added entries give 4 + 5 * 8 = 44 bytes.
std::vector<unsigned char> with(std::uint16_t group_perm, std::initializer_list<AclEntry> more) {
  std::vector<AclEntry> all = base(group_perm);
  all.insert(all.end(), more.begin(), more.end());
  std::vector<unsigned char> out = acl({});
  for (const AclEntry& e : all) {
    const std::vector<unsigned char> one = acl({e});
    out.insert(out.end(), one.begin() + 4, one.end());
  }
  return out;
}

// Each row changes one thing that decides the verdict: the entry's write bit, the mask, who is
// named, or which account runs. Permission 7 or 6 holds the write bit 2, while 5 does not, so a
// mask of 5 takes write away from an entry of 7.
TEST(AccessAcl, WhoseWriteCounts) {
  struct Case {
    const char* label;
    std::vector<unsigned char> data;
    const RunningAccount& account;
    AclFinding::Verdict verdict;
    std::uint32_t id;  // of the entry found
  } cases[] = {
      {"another user with write", with(5, {{acl_user, 7, 1001}, {acl_mask, 7, undefined_id}}),
       as_bbs, AclFinding::user_writes, 1001},
      {"another user, the mask takes write", with(5, {{acl_user, 7, 1001}, {acl_mask, 5, 0}}),
       as_bbs, AclFinding::trusted, 0},
      {"another user reading only", with(5, {{acl_user, 5, 1001}, {acl_mask, 7, 0}}), as_bbs,
       AclFinding::trusted, 0},
      {"root as a named user", with(5, {{acl_user, 7, 0}, {acl_mask, 7, 0}}), as_bbs,
       AclFinding::trusted, 0},
      {"the running user named", with(5, {{acl_user, 7, bbs}, {acl_mask, 7, 0}}), as_bbs,
       AclFinding::trusted, 0},
      // The owning group by its own entry, whatever the mask (the mode's
      // group bits) shows.
      {"owning group reads, mask writes, as root", with(5, {{acl_user, 7, 0}, {acl_mask, 7, 0}}),
       as_root, AclFinding::trusted, 0},
      {"owning group writes, as root", with(7, {{acl_mask, 7, 0}}), as_root,
       AclFinding::group_writes, bbs_group},
      {"owning group writes, no mask, as root", with(7, {}), as_root, AclFinding::group_writes,
       bbs_group},
      {"owning group writes, the bbs account's group", with(7, {{acl_mask, 7, 0}}), as_bbs,
       AclFinding::trusted, 0},
      {"a named group the account is in", with(5, {{acl_group, 7, bbs_group}, {acl_mask, 7, 0}}),
       as_bbs, AclFinding::trusted, 0},
      {"a named group it is not in", with(5, {{acl_group, 6, other_group}, {acl_mask, 6, 0}}),
       as_bbs, AclFinding::group_writes, other_group},
      {"a named group, as root", with(5, {{acl_group, 7, bbs_group}, {acl_mask, 7, 0}}), as_root,
       AclFinding::group_writes, bbs_group},
      {"an unknown tag", with(5, {{0x40, 0, 0}}), as_bbs, AclFinding::not_judged, 0},
  };
  for (const Case& c : cases) {
    const AclFinding f = judge(c.data, c.account);
    EXPECT_EQ(f.verdict, c.verdict) << c.label;
    // Only a writer verdict promises a meaningful entry, so the 0 in the other rows is a filler
    // that is not compared.
    if (c.verdict == AclFinding::user_writes || c.verdict == AclFinding::group_writes) {
      EXPECT_EQ(f.entry.id, c.id) << c.label;
    }
  }
}

TEST(AccessAcl, SizeAndVersionLimits) {
  const std::vector<unsigned char> header = acl({});
  // A bare header holds no entries: neither loop runs and the verdict keeps its default.
  EXPECT_EQ(judge(header, as_bbs).verdict, AclFinding::trusted);
  // The braces build a shorter copy from the two iterators. Its 3 bytes are refused before the
  // version would be read past their end.
  EXPECT_EQ(judge({header.begin(), header.end() - 1}, as_bbs).verdict, AclFinding::not_judged);
  EXPECT_EQ(judge(acl({}, 1), as_bbs).verdict, AclFinding::not_judged);
  const std::vector<unsigned char> one = acl({{acl_user_obj, 7, undefined_id}});
  EXPECT_EQ(judge(one, as_bbs).verdict, AclFinding::trusted);
  // 11 bytes leave 7 after the header, which is no whole entry.
  EXPECT_EQ(judge({one.begin(), one.end() - 1}, as_bbs).verdict, AclFinding::not_judged);
  // As many entries as are judged, and one more; the last one writes.
  std::vector<unsigned char> full = acl({});
  // The first 1023 entries only read (4) and name user 2000; the last one writes (6) and names
  // 2001. Finding 2001 therefore proves that the scan reaches the last entry allowed.
  for (std::size_t i = 0; i < acl_max_entries; ++i) {
    const AclEntry e =
        i + 1 < acl_max_entries ? AclEntry{acl_user, 4, 2000} : AclEntry{acl_user, 6, 2001};
    const std::vector<unsigned char> bytes = acl({e});
    full.insert(full.end(), bytes.begin() + 4, bytes.end());
  }
  // 4 + 8 * 1024 = 8196 bytes, so the largest judged attribute exactly fills a buffer of
  // acl_buffer_size.
  EXPECT_EQ(full.size(), acl_buffer_size);
  const AclFinding f = judge(full, as_bbs);
  EXPECT_EQ(f.verdict, AclFinding::user_writes);
  EXPECT_EQ(f.entry.id, 2001u);
  const std::vector<unsigned char> extra = acl({{acl_other, 0, undefined_id}});
  full.insert(full.end(), extra.begin() + 4, extra.end());
  // With 1025 entries the count check comes before any entry is read, so the writer still among
  // them is not reported.
  EXPECT_EQ(judge(full, as_bbs).verdict, AclFinding::not_judged);
}

TEST(AccessAcl, EntryText) {
  char out[32];
  acl_entry_text({acl_user, 6, 1001}, out, sizeof out);
  EXPECT_STREQ(out, "user:1001:rw-");
  // The id 50 must not show: an owning-group entry prints an empty name field, unlike the named
  // group below.
  acl_entry_text({acl_group_obj, 7, 50}, out, sizeof out);
  EXPECT_STREQ(out, "group::rwx");
  acl_entry_text({acl_group, 2, 50}, out, sizeof out);
  EXPECT_STREQ(out, "group:50:-w-");
  acl_entry_text({acl_mask, 5, 0}, out, sizeof out);
  EXPECT_STREQ(out, "mask::r-x");
}

}  // namespace
}  // namespace zentu
