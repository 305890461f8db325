// The walk in a real tree: links followed as far as they are trusted, the
// programs trusted from the root down, walks kept and forgotten.
#include "platform/posix/walk.hpp"

#include "platform/posix/safe_open_test_tree.hpp"

namespace zentu {
namespace {

using namespace safe_open_testing;

// path_inside compares root's bytes as a prefix, then wants the path to end there or go on with a
// '/'. For "/srv/bbsx" in "/srv/bbs" the first 8 bytes match but the next is 'x', so it is
// outside. A root of "" or "/" comes down to zero bytes to compare, which lets every absolute path
// in.
TEST(SafeOpenRules, PathInsideKeepsToComponentBoundaries) {
  struct Case {
    const char* path;
    const char* root;
    bool inside;
  } cases[] = {
      {"/srv/bbs", "/srv/bbs", true},
      {"/srv/bbs/BULL/x", "/srv/bbs", true},
      {"/srv/bbsx", "/srv/bbs", false},
      {"/srv", "/srv/bbs", false},
      {"/etc/passwd", "", true},
      {"/etc/passwd", "/", true},
      {"", "", true},
      {"/srv/bb", "/srv/bbs", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(path_inside(c.path, c.root), c.inside) << c.path << " in " << c.root;
}

// The base is laid down first, then rel is worked onto it: "/a/b" with "../c" drops "/b" and
// appends "/c". An absolute rel starts from nothing instead, and ".." at the root stays there, so
// "../../.." from "/a/b" ends as "".
TEST(SafeOpenRules, JoinWorksOutDotsTextually) {
  struct Case {
    const char* base;
    const char* rel;
    const char* out;
  } cases[] = {
      {"/a/b", "../c", "/a/c"},  {"/a/b", "/x/./y/..", "/x"}, {"", "..", ""},
      {"/a", "b//c/", "/a/b/c"}, {"/a/b", "../../..", ""},    {"/a", ".", "/a"},
  };
  for (const Case& c : cases) {
    char out[64];
    ASSERT_TRUE(join_normalised(c.base, c.rel, out, sizeof out)) << c.base << " + " << c.rel;
    EXPECT_STREQ(out, c.out) << c.base << " + " << c.rel;
  }
  char small[5];
  EXPECT_TRUE(join_normalised("", "/abc", small, sizeof small));  // 4 characters fit
  // The separator, four letters and the terminator need 6 bytes, and the buffer has 5. The join
  // must fail here rather than cut the name short, since a shortened path would name another file.
  EXPECT_FALSE(join_normalised("", "/abcd", small, sizeof small));
}

TEST(SafeOpenRules, LinkOwnersTrusted) {
  EXPECT_TRUE(link_owner_trusted(1000, 1000));
  EXPECT_TRUE(link_owner_trusted(0, 1000));
  EXPECT_FALSE(link_owner_trusted(nobody, 1000));
  // Running as root widens nothing: owner and user must match or the owner must be root.
  EXPECT_FALSE(link_owner_trusted(nobody, 0));
}

TEST_F(SafeOpenTest, OwnLinksInsideTheDrivesAreFollowed) {
  link("INFO.TXT", drive_ + "/BULL/SAME.TXT", ::geteuid());
  link(drive_ + "/BULL", drive_ + "/DIRLINK", ::geteuid());
  // This target climbs out of the drive's directory and comes back in through c. join_normalised
  // works out the ".." before target_allowed looks, so it is the resulting path that must lie
  // inside a root.
  link("../c/BULL/INFO.TXT", drive_ + "/UPLINK", ::geteuid());
  EXPECT_EQ(read_via(drive_ + "/BULL/SAME.TXT", mapped_), "inside\n");
  EXPECT_EQ(read_via(drive_ + "/DIRLINK/INFO.TXT", mapped_), "inside\n");
  // Two links in one walk: DIRLINK's absolute target sends the walk back to the host's root with
  // "/SAME.TXT" still to go, and SAME.TXT is then replaced by INFO.TXT in the directory held.
  EXPECT_EQ(read_via(drive_ + "/DIRLINK/SAME.TXT", mapped_), "inside\n");
  EXPECT_EQ(read_via(drive_ + "/UPLINK", mapped_), "inside\n");
}

TEST_F(SafeOpenTest, LinksLeavingTheDrivesAreFollowedOnlyWithoutAMap) {
  link(root_ + "/outside/secret", drive_ + "/BULL/OUT.TXT", ::geteuid());
  // A relative target is joined to the real path of the directory that holds the link, here the
  // drive's BULL, so two steps up leave the drive.
  link("../../outside", drive_ + "/BULL/OUTDIR", ::geteuid());
  EXPECT_EQ(read_via(drive_ + "/BULL/OUT.TXT", mapped_), "<refused>");
  EXPECT_EQ(read_via(drive_ + "/BULL/OUTDIR/secret", mapped_), "<refused>");
  EXPECT_EQ(read_via(drive_ + "/BULL/OUT.TXT", owner_only_), "secret\n");
  EXPECT_EQ(read_via(drive_ + "/BULL/OUTDIR/secret", owner_only_), "secret\n");
  // A trusted link inside that leads on through one that leaves.
  link("OUT.TXT", drive_ + "/BULL/CHAIN.TXT", ::geteuid());
  // The first link passes, as its target OUT.TXT lies in the drive. The walk then meets OUT.TXT as
  // a link of its own and checks that target too, so every hop has to satisfy the rule.
  EXPECT_EQ(read_via(drive_ + "/BULL/CHAIN.TXT", mapped_), "<refused>");
}

TEST_F(SafeOpenTest, LinksOfAnotherUserAreNeverFollowed) {
  if (!root()) GTEST_SKIP() << "a link owned by another user needs root";
  link("INFO.TXT", drive_ + "/BULL/FOREIGN.TXT", nobody);
  link(drive_ + "/BULL", drive_ + "/FOREIGNDIR", nobody);
  // The first hop is the running user's own link; the refusal has to come from the second one.
  link("FOREIGN.TXT", drive_ + "/BULL/MINE.TXT", ::geteuid());
  // Ownership is checked before the target is even read, so the rule without roots must refuse
  // these links as well.
  for (const LinkRule* rule : {&mapped_, &owner_only_}) {
    EXPECT_EQ(read_via(drive_ + "/BULL/FOREIGN.TXT", *rule), "<refused>");
    EXPECT_EQ(read_via(drive_ + "/FOREIGNDIR/INFO.TXT", *rule), "<refused>");
    EXPECT_EQ(read_via(drive_ + "/BULL/MINE.TXT", *rule), "<refused>");
    EXPECT_EQ(open_regular((drive_ + "/BULL/FOREIGN.TXT").c_str(), OpenFor::appending, *rule), -1);
  }
  // The refused append must not have reached the file behind the link.
  EXPECT_EQ(read_all(drive_ + "/BULL/INFO.TXT"), "inside\n");
}

TEST_F(SafeOpenTest, LinkLoopsEnd) {
  link("B", drive_ + "/BULL/A", ::geteuid());
  link("A", drive_ + "/BULL/B", ::geteuid());
  // Each hop adds to the count of links, and the 41st exceeds max_links_followed and ends the walk
  // with ELOOP.
  EXPECT_EQ(read_via(drive_ + "/BULL/A", owner_only_), "<refused>");
}

TEST_F(SafeOpenTest, PlaceOfAMissingNameAndOfAMissingDirectory) {
  HeldPlace place;
  ASSERT_TRUE(resolve_place((drive_ + "/BULL/NEW.TXT").c_str(), mapped_, &place));
  EXPECT_STREQ(place.name, "NEW.TXT");
  // A walk resets the place it is given without closing what it held, so the place is released
  // before it is used again.
  release_place(&place);
  // Only the final name may be missing. GONE is a directory on the way, so its ENOENT ends the
  // walk with no place.
  EXPECT_FALSE(resolve_place((drive_ + "/GONE/NEW.TXT").c_str(), mapped_, &place));
  // INFO.TXT exists but is a regular file, and opening it with O_DIRECTORY fails.
  EXPECT_FALSE(resolve_place((drive_ + "/BULL/INFO.TXT/X").c_str(), mapped_, &place));
  EXPECT_FALSE(resolve_place("relative/path", mapped_, &place));
  // A missing name in a linked directory is a place; a link to nothing is not.
  link("BULL", drive_ + "/LINKED", ::geteuid());
  ASSERT_TRUE(resolve_place((drive_ + "/LINKED/NEW.TXT").c_str(), mapped_, &place));
  release_place(&place);
  link("GONE.TXT", drive_ + "/BULL/DANGLING", ::geteuid());
  EXPECT_FALSE(resolve_place((drive_ + "/BULL/DANGLING").c_str(), mapped_, &place));
  // A failed walk lets go of its directory and leaves -1 in the place, so there is nothing to
  // release.
  EXPECT_EQ(place.directory, -1);
}

TEST_F(SafeOpenTest, ProgramsAreTrustedFromTheRootDown) {
  const gid_t groups[] = {::getegid()};
  const RunningAccount account{::geteuid(), groups, 1};
  const std::string game = drive_ + "/KDV";
  ASSERT_EQ(::mkdir(game.c_str(), 0755), 0);
  write(game + "/kdv", "#!/bin/sh\n");
  HeldPlace place;
  TrustFailure failure;
  ASSERT_TRUE(resolve_program((game + "/kdv").c_str(), mapped_, account, &place, &failure));
  EXPECT_TRUE(place.found);
  release_place(&place);
  // A sticky directory above the program's is trusted; as its own it is not.
  ASSERT_EQ(::chmod(drive_.c_str(), 01777), 0);
  ASSERT_TRUE(resolve_program((game + "/kdv").c_str(), mapped_, account, &place, &failure));
  release_place(&place);
  ASSERT_EQ(::chmod(game.c_str(), 01777), 0);
  // The program's directory is checked twice: on the way down as one above the program, where the
  // sticky bit is enough, and at the end as the program's own, where it is not. The second check
  // fails here.
  EXPECT_FALSE(resolve_program((game + "/kdv").c_str(), mapped_, account, &place, &failure));
  EXPECT_EQ(failure.why, Distrust::other_writable);
  EXPECT_STREQ(failure.component, game.c_str());
  // EACCES sets a failure of trust apart from a refused link, which gives ELOOP.
  EXPECT_EQ(errno, EACCES);
  // Modes are put back after each case so that the next refusal has a single cause.
  ASSERT_EQ(::chmod(game.c_str(), 0755), 0);
  // A directory above that is not sticky.
  ASSERT_EQ(::chmod(drive_.c_str(), 0777), 0);
  EXPECT_FALSE(resolve_program((game + "/kdv").c_str(), mapped_, account, &place, &failure));
  // The walk stops at the first directory that fails, so the drive is reported and the program's
  // directory below it is not reached.
  EXPECT_STREQ(failure.component, drive_.c_str());
  ASSERT_EQ(::chmod(drive_.c_str(), 0755), 0);
  // The file itself, and a directory reached through a trusted link.
  ASSERT_EQ(::chmod((game + "/kdv").c_str(), 0757), 0);
  EXPECT_FALSE(resolve_program((game + "/kdv").c_str(), mapped_, account, &place, &failure));
  EXPECT_EQ(failure.why, Distrust::other_writable);
  EXPECT_EQ(std::string(failure.component), game + "/kdv");
  ASSERT_EQ(::chmod((game + "/kdv").c_str(), 0755), 0);
  link("BULL", drive_ + "/LINKED", ::geteuid());
  write(drive_ + "/BULL/prog", "#!/bin/sh\n");
  ASSERT_EQ(::chmod((drive_ + "/BULL").c_str(), 0777), 0);
  EXPECT_FALSE(
      resolve_program((drive_ + "/LINKED/prog").c_str(), mapped_, account, &place, &failure));
  // The failure names the real path the link led to, not the LINKED spelling that was asked for.
  EXPECT_EQ(std::string(failure.component), drive_ + "/BULL");
}

// A walk that starts at a directory kept from an earlier walk ends where a
// whole walk ends, under each rule; a name is looked at anew every time.
TEST_F(SafeOpenTest, WalksKeptInACacheEndWhereWholeWalksEnd) {
  link("INFO.TXT", drive_ + "/BULL/SAME.TXT", ::geteuid());
  link(drive_ + "/BULL", drive_ + "/DIRLINK", ::geteuid());
  link("../../outside", drive_ + "/BULL/OUTDIR", ::geteuid());
  link(root_ + "/outside/secret", drive_ + "/BULL/OUT.TXT", ::geteuid());
  // The last three end in a separator, "." and "..": the first still names INFO.TXT, while the
  // other two have no final name and give no place with or without the cache.
  const std::string paths[] = {
      drive_ + "/BULL/INFO.TXT",         drive_ + "/BULL/SAME.TXT", drive_ + "/DIRLINK/INFO.TXT",
      drive_ + "/DIRLINK/SAME.TXT",      drive_ + "/BULL/OUT.TXT",  drive_ + "/BULL/OUTDIR/secret",
      drive_ + "/BULL/../BULL/INFO.TXT", drive_ + "/BULL/NEW.TXT",  drive_ + "/GONE/INFO.TXT",
      drive_ + "/BULL/INFO.TXT/",        drive_ + "/BULL/.",        drive_ + "/BULL/..",
  };
  WalkCache cache;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& path : paths) {
      // Entries are matched by the rule's address as well as the path's text. Both rules share
      // this cache, and a directory kept for owner_only_ outside the drives must not serve a walk
      // under mapped_.
      for (const LinkRule* rule : {&mapped_, &owner_only_}) {
        HeldPlace whole, kept;
        const bool w = resolve_place(path.c_str(), *rule, &whole);
        const bool k = resolve_place(path.c_str(), *rule, &kept, &cache);
        ASSERT_EQ(k, w) << path << " in round " << round;
        if (w) {
          EXPECT_STREQ(kept.name, whole.name) << path;
          struct stat a, b;
          ASSERT_EQ(::fstat(whole.directory, &a), 0);
          ASSERT_EQ(::fstat(kept.directory, &b), 0);
          // The two walks may hold different descriptors, so the directories are compared by
          // inode.
          EXPECT_EQ(a.st_ino, b.st_ino) << path;
          EXPECT_EQ(kept.found, whole.found) << path;
        }
        release_place(&whole);
        // Releasing a borrowed place leaves the cache's descriptor open, which later rounds depend
        // on.
        release_place(&kept);
        const int fd = open_regular(path.c_str(), OpenFor::reading, *rule, 0666, &cache);
        EXPECT_EQ(fd >= 0, read_via(path, *rule) != "<refused>") << path;
        if (fd >= 0) ::close(fd);
      }
    }
  }
  forget_walks(&cache);
  // A directory of -1 marks an entry as free, and lookups skip it.
  for (const WalkCache::Entry& e : cache.entry) EXPECT_EQ(e.directory, -1);
}

// What is kept stays the directory walked to, whatever takes its name
// meanwhile; once forgotten, the next walk sees the tree as it is now.
TEST_F(SafeOpenTest, AForgottenCacheSeesTheTreeAsItIs) {
  // The same name with other contents, so that what is read tells which directory was reached.
  write(root_ + "/outside/INFO.TXT", "outside\n");
  WalkCache cache;
  const std::string path = drive_ + "/BULL/INFO.TXT";
  HeldPlace place;
  ASSERT_TRUE(resolve_place(path.c_str(), mapped_, &place, &cache));
  release_place(&place);
  // The cache's descriptor follows the directory itself, now called OLD, and not the name BULL.
  ASSERT_EQ(::rename((drive_ + "/BULL").c_str(), (drive_ + "/OLD").c_str()), 0);
  link("../outside", drive_ + "/BULL", ::geteuid());
  // The walk starts at the kept directory and never looks at BULL again, so the link now standing
  // there is not seen and the old file's 7 bytes are read.
  int fd = open_regular(path.c_str(), OpenFor::reading, mapped_, 0666, &cache);
  ASSERT_GE(fd, 0);
  char buf[16] = {};
  EXPECT_EQ(::read(fd, buf, sizeof buf - 1), 7);
  EXPECT_STREQ(buf, "inside\n");
  ::close(fd);
  forget_walks(&cache);
  // With nothing kept, the walk meets BULL as a link leading out of the drive, which mapped_
  // refuses and owner_only_ follows.
  EXPECT_EQ(open_regular(path.c_str(), OpenFor::reading, mapped_, 0666, &cache), -1);
  EXPECT_EQ(read_via(path, owner_only_), "outside\n");
}

}  // namespace
}  // namespace zentu
