// Tests of whom a component lets change it, from its owner and mode alone,
// and of when a file with more than one hard link may be opened.
#include "platform/posix/file_trust.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/posix/access_acl.hpp"

namespace zentu {
namespace {

// Feeds the trust rules invented owners, groups and modes, so the tests need no files on disk and
// no root account. Tables of cases run through component_distrust and hard_links_trusted, each row
// carrying a label that names it when it fails. Further tests hand over ACL findings built in
// place, and the last compares the reasons as whole strings, so a change of wording in
// distrust_reason must be made here too. The tests share only these constants and can run in any
// order.
constexpr uid_t bbs = 1000;
constexpr uid_t other = 1001;
constexpr gid_t bbs_group = 500;
// In neither list of groups below, so a refusal for it comes from missing membership.
constexpr gid_t other_group = 501;
constexpr gid_t bbs_groups[] = {bbs_group, 20};
// Root is a member of bbs_group here, so that refusing its group write shows the rule for root and
// not a missing membership.
constexpr gid_t root_groups[] = {0, bbs_group};

constexpr auto above = TrustPosition::above_program_directory;
constexpr auto own = TrustPosition::program_directory_or_file;

TEST(ComponentDistrust, OwnerModeAccountAndPosition) {
  const RunningAccount as_bbs{bbs, bbs_groups, 2};
  const RunningAccount as_root{0, root_groups, 2};
  struct Case {
    const char* label;
    uid_t owner;
    gid_t group;
    // Includes the file type, because the sticky rule asks S_ISDIR: above the program, 01777
    // passes as a directory but is other_writable as a regular file.
    mode_t mode;
    // A reference, so the rows share the two accounts declared above, which must outlive the
    // table.
    const RunningAccount& account;
    TrustPosition position;
    Distrust expected;
  } cases[] = {
      {"root's directory, root", 0, 0, S_IFDIR | 0755, as_root, own, Distrust::none},
      {"root's directory, bbs", 0, 0, S_IFDIR | 0755, as_bbs, own, Distrust::none},
      {"bbs's own file, bbs", bbs, bbs_group, S_IFREG | 0755, as_bbs, own, Distrust::none},
      {"bbs's file, root", bbs, bbs_group, S_IFREG | 0755, as_root, own, Distrust::foreign_owner},
      {"another account's file, bbs", other, bbs_group, S_IFREG | 0755, as_bbs, own,
       Distrust::foreign_owner},
      {"another account's directory above, root", other, 0, S_IFDIR | 0755, as_root, above,
       Distrust::foreign_owner},
      // Group write: only the BBS account's own group, and never as root.
      {"2775 in bbs's group, bbs", bbs, bbs_group, S_IFDIR | 02775, as_bbs, own, Distrust::none},
      {"2775 in another group, bbs", bbs, other_group, S_IFDIR | 02775, as_bbs, own,
       Distrust::group_writable},
      {"775 in a group root is in, root", 0, bbs_group, S_IFDIR | 0775, as_root, own,
       Distrust::group_writable},
      {"664 file in bbs's group, bbs", bbs, bbs_group, S_IFREG | 0664, as_bbs, own, Distrust::none},
      // Other write: a sticky directory above the program's only.
      {"1777 above, root", 0, 0, S_IFDIR | 01777, as_root, above, Distrust::none},
      {"1777 above, bbs", 0, 0, S_IFDIR | 01777, as_bbs, above, Distrust::none},
      {"1777 as the program's directory", 0, 0, S_IFDIR | 01777, as_root, own,
       Distrust::other_writable},
      {"1775 above, root", 0, bbs_group, S_IFDIR | 01775, as_root, above, Distrust::none},
      {"777 above", 0, 0, S_IFDIR | 0777, as_root, above, Distrust::other_writable},
      {"757 as the program's directory", 0, 0, S_IFDIR | 0757, as_bbs, own,
       Distrust::other_writable},
      {"sticky bit on a file", 0, 0, S_IFREG | 01777, as_root, above, Distrust::other_writable},
      {"755 file", 0, 0, S_IFREG | 0755, as_root, own, Distrust::none},
      {"757 file", 0, 0, S_IFREG | 0757, as_root, own, Distrust::other_writable},
  };
  // EXPECT_EQ lets the loop go on after a failure, so one run reports every row that is wrong.
  for (const Case& c : cases)
    EXPECT_EQ(component_distrust(c.owner, c.group, c.mode, c.account, c.position), c.expected)
        << c.label;
}

TEST(ComponentDistrust, NoGroupsKnownTrustsNoGroupWrite) {
  // With a count of 0 the loop in in_group never runs, so the null pointer is not read.
  const RunningAccount bare{bbs, nullptr, 0};
  EXPECT_EQ(component_distrust(bbs, bbs_group, S_IFDIR | 0775, bare, above),
            Distrust::group_writable);
  // The same component without the group's write bit passes, which ties the refusal above to that
  // bit alone.
  EXPECT_EQ(component_distrust(bbs, bbs_group, S_IFDIR | 0755, bare, above), Distrust::none);
}

TEST(ComponentDistrust, AnAccessAclDecidesTheGroupsWrite) {
  const RunningAccount as_root{0, root_groups, 2};
  // Left as constructed: the expectations below hold only while a new finding's verdict is
  // trusted.
  AclFinding trusted;
  AclFinding user;
  user.verdict = AclFinding::user_writes;
  AclFinding group;
  group.verdict = AclFinding::group_writes;
  AclFinding unjudged;
  unjudged.verdict = AclFinding::not_judged;
  // The mode's group bits are the ACL's mask: the ACL's own answer counts.
  EXPECT_EQ(component_distrust(0, 0, S_IFDIR | 0775, as_root, own, &trusted), Distrust::none);
  // Mode 0755 gives neither group nor others write, so this refusal can come only from the
  // finding.
  EXPECT_EQ(component_distrust(0, 0, S_IFDIR | 0755, as_root, own, &user),
            Distrust::acl_user_writable);
  EXPECT_EQ(component_distrust(0, 0, S_IFDIR | 0775, as_root, own, &group),
            Distrust::acl_group_writable);
  EXPECT_EQ(component_distrust(0, 0, S_IFDIR | 0755, as_root, own, &unjudged),
            Distrust::acl_not_judged);
  // Owner, other write and a sticky directory above still come first.
  EXPECT_EQ(component_distrust(other, 0, S_IFDIR | 0755, as_root, own, &trusted),
            Distrust::foreign_owner);
  // A trusted finding speaks for the ACL's entries only and does not excuse write for others in
  // the mode.
  EXPECT_EQ(component_distrust(0, 0, S_IFDIR | 0777, as_root, own, &trusted),
            Distrust::other_writable);
  // This finding would refuse the directory if it were read; the sticky rule returns before that.
  EXPECT_EQ(component_distrust(0, 0, S_IFDIR | 01777, as_root, above, &user), Distrust::none);
}

// The rows set the two rules side by side: bbs's own file passes even in a 0777 directory, while
// root's passes only in a directory of root's that neither group nor others may write.
TEST(HardLinks, MoreThanOneOnlyWhenNoOtherAccountCanHaveMadeTheLink) {
  struct Case {
    const char* label;
    unsigned links;
    uid_t file_owner;
    uid_t dir_owner;
    // Permission bits only; the loop adds S_IFDIR.
    mode_t dir_mode;
    uid_t user;
    bool trusted;
  } cases[] = {
      {"one link, anyone's", 1, other, other, 0777, 0, true},
      {"two, root's in root's 755", 2, 0, 0, 0755, 0, true},
      {"two, root's in a 775", 2, 0, 0, 0775, 0, false},
      {"two, root's in a 1777", 2, 0, 0, 01777, 0, false},
      {"two, root's in another account's 755", 2, 0, bbs, 0755, 0, false},
      {"two, another account's, as root", 2, bbs, 0, 0755, 0, false},
      {"two, bbs's own, as bbs", 2, bbs, 0, 0777, bbs, true},
      {"two, root's, as bbs", 2, 0, 0, 0755, bbs, false},
      {"two, another account's, as bbs", 2, other, bbs, 0755, bbs, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hard_links_trusted(c.links, c.file_owner, c.dir_owner, S_IFDIR | c.dir_mode, c.user),
              c.trusted)
        << c.label;
}

TEST(DistrustReason, NamesTheRemedyForTheAccount) {
  char out[256];
  distrust_reason(Distrust::group_writable, 0, 50, true, out, sizeof out);
  EXPECT_STREQ(out, "may be written by group 50 (run zentu as the BBS account, or chmod g-w)");
  // The same component for a run that is not root: the advice to change accounts goes and only the
  // chmod is left.
  distrust_reason(Distrust::group_writable, 0, 50, false, out, sizeof out);
  EXPECT_STREQ(out, "may be written by group 50 (chmod g-w)");
  distrust_reason(Distrust::foreign_owner, 65534, 0, true, out, sizeof out);
  EXPECT_STREQ(out, "is owned by uid 65534 (run zentu as the BBS account, or chown it to root)");
  AclFinding acl;
  // The fields are tag, permission bits and id: 7 is rwx, and 65534 must appear both in the entry
  // and in the setfacl command.
  acl.entry = {acl_user, 7, 65534};
  acl.has_mask = true;
  acl.mask = 7;
  distrust_reason(Distrust::acl_user_writable, 0, 0, true, out, sizeof out, &acl);
  EXPECT_STREQ(out,
               "has the ACL entry user:65534:rwx (mask::rwx), which lets uid 65534 write it "
               "(setfacl -x u:65534)");
  acl.entry = {acl_group_obj, 7, 50};
  // The finding is reused from above, so the mask is switched off to drop the part in parentheses.
  acl.has_mask = false;
  distrust_reason(Distrust::acl_group_writable, 0, 50, true, out, sizeof out, &acl);
  EXPECT_STREQ(out,
               "has the ACL entry group::rwx, which lets group 50 write it (run zentu as the BBS "
               "account, or setfacl -m g::r-x)");
  // The id 51 differs from the 50 passed as the group, which shows that the text takes its number
  // from the entry. A named entry is removed whole, so its permissions do not appear in the
  // command.
  acl.entry = {acl_group, 6, 51};
  distrust_reason(Distrust::acl_group_writable, 0, 50, false, out, sizeof out, &acl);
  EXPECT_STREQ(out,
               "has the ACL entry group:51:rw-, which lets group 51 write it (setfacl -x g:51)");
  // Ten bytes hold nine characters and the terminating null, which leaves "may be wr".
  distrust_reason(Distrust::other_writable, 0, 0, false, out, 10);
  EXPECT_EQ(std::strlen(out), 9u);  // cut to fit
}

}  // namespace
}  // namespace zentu
