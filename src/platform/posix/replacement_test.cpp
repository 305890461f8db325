// Replacements in a real tree: the temporary file, the commit, and what
// the new file keeps of the old one.
#include "platform/posix/replacement.hpp"

#include "platform/posix/safe_open_test_tree.hpp"

namespace zentu {
namespace {

using namespace safe_open_testing;

TEST(SafeOpenRules, ReplacementPermissions) {
  EXPECT_FALSE(root_may_replace(0444));
  EXPECT_FALSE(root_may_replace(0));
  // The setuid bit lies outside the 0222 mask: 04555 & 0222 is 0, so the file counts as read-only
  // even for root.
  EXPECT_FALSE(root_may_replace(04555));
  EXPECT_TRUE(root_may_replace(0200));
  EXPECT_TRUE(root_may_replace(0020));
  EXPECT_TRUE(root_may_replace(0002));
  // Masking with 0777 strips the file type as well as setuid and setgid, so a whole st_mode may be
  // passed in.
  EXPECT_EQ(replacement_mode(S_IFREG | 06777), 0777u);
  EXPECT_EQ(replacement_mode(01644), 0644u);
  EXPECT_EQ(replacement_mode(0640), 0640u);
}

// Shared steps for the tests below: replace() goes through the sequence a caller follows, and the
// other two helpers inspect what it left in the directory.
class ReplacementTest : public SafeOpenTest {
 protected:
  // A replacement of the place of path, written with text and committed.
  bool replace(const std::string& path, const std::string& text) {
    HeldPlace place;
    if (!resolve_place(path.c_str(), mapped_, &place)) return false;
    ReplacementFile r;
    // The effective user picks the rule applied: root is judged by the write bits alone, anyone
    // else by faccessat. 0640 counts only when the name is not yet taken.
    bool ok = create_replacement(place, ::geteuid(), 0640, &r);
    if (ok) {
      // A short write counts as failure, so incomplete text is never renamed over the old file.
      ok = ::write(r.file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(r.file);
      ok = ok && commit_replacement_at(place, r);
    }
    release_place(&place);
    return ok;
  }
  // Gives -1 when the directory cannot be opened, so that a comparison with 0 fails instead of
  // passing for an empty result.
  static int temp_files_in(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(d)) n += std::strncmp(e->d_name, ".zentu-", 7) == 0;
    ::closedir(d);
    return n;
  }
  struct stat stat_of(const std::string& path) {
    struct stat st = {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
  }
};

TEST_F(ReplacementTest, TemporaryFileIsLockedAndNamedLikeMkstemp) {
  HeldPlace place;
  ASSERT_TRUE(resolve_place((drive_ + "/BULL/INFO.TXT").c_str(), mapped_, &place));
  ReplacementFile r;
  ASSERT_TRUE(create_replacement(place, ::geteuid(), 0640, &r));
  // 13 is the 7 characters of ".zentu-" plus 6 random ones.
  EXPECT_EQ(std::strlen(r.temp_name), 13u);
  EXPECT_EQ(std::strncmp(r.temp_name, ".zentu-", 7), 0);
  // A flock belongs to the open file description, so a second open conflicts with the first even
  // within one process.
  int other = ::openat(place.directory, r.temp_name, O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  ::close(r.file);
  discard_replacement_at(place, r);
  // Discarding leaves temp_name filled in, so the name can still be looked up to see that it is
  // gone.
  EXPECT_NE(::faccessat(place.directory, r.temp_name, F_OK, 0), 0);
  release_place(&place);
  EXPECT_EQ(read_all(drive_ + "/BULL/INFO.TXT"), "inside\n");
}

TEST_F(ReplacementTest, TheOldFileGoesWholeAndAReaderKeepsIt) {
  const std::string info = drive_ + "/BULL/INFO.TXT";
  // Opened before the replacement, this descriptor stays on the old inode after the rename gives
  // the name to the new one.
  const int reader = ::open(info.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(replace(info, "new\n"));
  EXPECT_EQ(read_all(info), "new\n");
  EXPECT_EQ(stat_of(info).st_nlink, 1u);
  EXPECT_EQ(temp_files_in(drive_ + "/BULL"), 0);
  char buf[16] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf - 1), 7);
  EXPECT_STREQ(buf, "inside\n");
  ::close(reader);
}

// What is at the name changes between the walk that found the old file and
// the moment the new one takes its place.
TEST_F(ReplacementTest, ANameChangedBeforeTheCommitIsHandledAsARenameWould) {
  const std::string info = drive_ + "/BULL/INFO.TXT";
  struct Case {
    const char* what;
    void (*change)(const std::string& path);
    bool committed;
  } cases[] = {
      {"removed", [](const std::string& p) { ::unlink(p.c_str()); }, true},
      {"another file",
       [](const std::string& p) {
         ::unlink(p.c_str());
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
         if (fd >= 0) ::close(fd);
       },
       true},
      {"a directory",
       [](const std::string& p) {
         ::unlink(p.c_str());
         ::mkdir(p.c_str(), 0755);
       },
       false},
  };
  for (const Case& c : cases) {
    ::rmdir(info.c_str());
    ::unlink(info.c_str());
    // Each case starts from a fresh regular file. Of the two removals above, the one that does not
    // suit what the last case left simply fails.
    write(info, "inside\n");
    HeldPlace place;
    ASSERT_TRUE(resolve_place(info.c_str(), mapped_, &place)) << c.what;
    ReplacementFile r;
    ASSERT_TRUE(create_replacement(place, ::geteuid(), 0640, &r)) << c.what;
    ASSERT_EQ(::write(r.file, "new\n", 4), 4);
    ::close(r.file);
    c.change(info);
    // renameat takes over a missing name or another file, but will not put a regular file over a
    // directory.
    EXPECT_EQ(commit_replacement_at(place, r), c.committed) << c.what;
    // A failed commit leaves the temporary file in place, and removing it is up to the caller.
    if (!c.committed) discard_replacement_at(place, r);
    release_place(&place);
    if (c.committed) {
      EXPECT_EQ(read_all(info), "new\n") << c.what;
    } else {
      EXPECT_TRUE(S_ISDIR(stat_of(info).st_mode)) << c.what;
    }
    EXPECT_EQ(temp_files_in(drive_ + "/BULL"), 0) << c.what;
  }
}

TEST_F(ReplacementTest, KeepsPermissionBitsOnlyAndANewFileTakesTheGivenMode) {
  const std::string info = drive_ + "/BULL/INFO.TXT";
  // 0604 differs from the 0640 that replace() passes, so the result shows which of the two modes
  // was used.
  ASSERT_EQ(::chmod(info.c_str(), 0604), 0);
  ASSERT_TRUE(replace(info, "new\n"));
  EXPECT_EQ(read_all(info), "new\n");
  EXPECT_EQ(stat_of(info).st_mode & 07777, 0604u);
  ASSERT_TRUE(replace(drive_ + "/BULL/NEW.TXT", "made\n"));
  // The mode is set with fchmod, which the umask does not touch, so exactly 0640 is expected.
  EXPECT_EQ(stat_of(drive_ + "/BULL/NEW.TXT").st_mode & 07777, 0640u);
}

TEST_F(ReplacementTest, ThroughATrustedLinkTheTargetIsReplacedAndTheLinkStays) {
  link("INFO.TXT", drive_ + "/BULL/LINK.TXT", ::geteuid());
  ASSERT_TRUE(replace(drive_ + "/BULL/LINK.TXT", "via link\n"));
  EXPECT_EQ(read_all(drive_ + "/BULL/INFO.TXT"), "via link\n");
  struct stat st;
  // lstat looks at the link itself. Had the rename used the link's name, a regular file would be
  // here now.
  ASSERT_EQ(::lstat((drive_ + "/BULL/LINK.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ReplacementTest, ReadOnlyAndOtherKindsAreNotReplaced) {
  const std::string info = drive_ + "/BULL/INFO.TXT";
  // With no write bit at all, root and ordinary users are both refused, each by their own rule.
  ASSERT_EQ(::chmod(info.c_str(), 0444), 0);
  EXPECT_FALSE(replace(info, "new\n"));
  EXPECT_EQ(read_all(info), "inside\n");
  // Mode 0666 rules out permissions as the reason: the refusal comes from the file's kind.
  ASSERT_EQ(::mkfifo((drive_ + "/BULL/FIFO").c_str(), 0666), 0);
  EXPECT_FALSE(replace(drive_ + "/BULL/FIFO", "new\n"));
  ASSERT_EQ(::mkdir((drive_ + "/BULL/DIR").c_str(), 0777), 0);
  EXPECT_FALSE(replace(drive_ + "/BULL/DIR", "new\n"));
  // Nothing left behind by the refusals.
  EXPECT_EQ(temp_files_in(drive_ + "/BULL"), 0);
}

TEST_F(ReplacementTest, AsRootOwnerAndGroupAreKeptAndSpecialBitsDropped) {
  if (!root()) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string info = drive_ + "/BULL/INFO.TXT";
  // The owner is changed before the mode, since chown may clear the setuid and setgid bits that
  // the test needs set.
  ASSERT_EQ(::chown(info.c_str(), nobody, nobody), 0);
  ASSERT_EQ(::chmod(info.c_str(), 06777), 0);
  ASSERT_TRUE(replace(info, "new\n"));
  struct stat st = stat_of(info);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  EXPECT_EQ(st.st_uid, nobody);
  EXPECT_EQ(st.st_gid, nobody);
  // Root may replace a file with any write bit; one with none it may not.
  ASSERT_EQ(::chmod(info.c_str(), 0020), 0);
  EXPECT_TRUE(replace(info, "again\n"));
  ASSERT_EQ(::chmod(info.c_str(), 0555), 0);
  // 0555 & 0222 is 0, so the replacement is refused although the kernel would let root write the
  // file.
  EXPECT_FALSE(replace(info, "refused\n"));
  EXPECT_EQ(read_all(info), "again\n");
}

}  // namespace
}  // namespace zentu
