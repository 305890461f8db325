// Tests of the safe opens in a real directory tree under /tmp. Links owned
// by another user need root (lchown); those cases are skipped otherwise.
#include "platform/posix/safe_open.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/replacement.hpp"

namespace zentu {
namespace {

constexpr uid_t nobody = 65534;

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

std::string read_all(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char buf[256];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// <root>/c is the one mapped drive, <root>/outside lies outside it.
class SafeOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zentu-safe-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    char real[4096];
    ASSERT_NE(::realpath(name, real), nullptr);
    root_ = real;
    drive_ = root_ + "/c";
    ASSERT_EQ(::mkdir(drive_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((drive_ + "/BULL").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((root_ + "/outside").c_str(), 0700), 0);
    write(drive_ + "/BULL/INFO.TXT", "inside\n");
    write(root_ + "/outside/secret", "secret\n");
    roots_[0] = drive_.c_str();
    mapped_ = LinkRule{::geteuid(), roots_, 1};
    owner_only_ = LinkRule{::geteuid(), nullptr, 0};
  }
  void TearDown() override { ::nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

  static void write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  static void link(const std::string& target, const std::string& at, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    if (owner != ::geteuid()) {
      ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
    }
  }
  // The bytes read through path under rule, or "<refused>".
  static std::string read_via(const std::string& path, const LinkRule& rule) {
    int fd = open_regular(path.c_str(), OpenFor::reading, rule);
    if (fd < 0) return "<refused>";
    char buf[64];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n < 0 ? "<read error>" : std::string(buf, static_cast<std::size_t>(n));
  }
  static bool root() { return ::geteuid() == 0; }

  std::string root_;
  std::string drive_;
  const char* roots_[1] = {};
  LinkRule mapped_;
  LinkRule owner_only_;
};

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
  EXPECT_FALSE(join_normalised("", "/abcd", small, sizeof small));
}

TEST(SafeOpenRules, LinkOwnersTrusted) {
  EXPECT_TRUE(link_owner_trusted(1000, 1000));
  EXPECT_TRUE(link_owner_trusted(0, 1000));
  EXPECT_FALSE(link_owner_trusted(nobody, 1000));
  EXPECT_FALSE(link_owner_trusted(nobody, 0));
}

TEST(SafeOpenRules, ReplacementPermissions) {
  EXPECT_FALSE(root_may_replace(0444));
  EXPECT_FALSE(root_may_replace(0));
  EXPECT_FALSE(root_may_replace(04555));
  EXPECT_TRUE(root_may_replace(0200));
  EXPECT_TRUE(root_may_replace(0020));
  EXPECT_TRUE(root_may_replace(0002));
  EXPECT_EQ(replacement_mode(S_IFREG | 06777), 0777u);
  EXPECT_EQ(replacement_mode(01644), 0644u);
  EXPECT_EQ(replacement_mode(0640), 0640u);
}

TEST_F(SafeOpenTest, OnlyRegularFilesOpenAndNoneBlocks) {
  const std::string fifo = drive_ + "/BULL/FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const std::string sock = drive_ + "/BULL/SOCK";
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(s, 1), 0);

  EXPECT_EQ(read_via(drive_ + "/BULL/INFO.TXT", mapped_), "inside\n");
  for (const std::string& p :
       {fifo, sock, drive_ + "/BULL", std::string("/dev/null"), drive_ + "/BULL/MISSING"}) {
    EXPECT_EQ(open_regular(p.c_str(), OpenFor::reading, owner_only_), -1) << p;
    if (p != drive_ + "/BULL/MISSING") {
      EXPECT_EQ(open_regular(p.c_str(), OpenFor::appending, owner_only_), -1) << p;
    }
  }
  ::close(s);
}

TEST_F(SafeOpenTest, AppendingCreatesAMissingFileAndTheDescriptorBlocks) {
  const std::string note = drive_ + "/BULL/NOTE.TXT";
  int fd = open_regular(note.c_str(), OpenFor::appending, mapped_);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ASSERT_EQ(::write(fd, "one\n", 4), 4);
  ::close(fd);
  fd = open_regular(note.c_str(), OpenFor::appending, mapped_);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "two\n", 4), 4);
  ::close(fd);
  EXPECT_EQ(read_all(note), "one\ntwo\n");
}

TEST_F(SafeOpenTest, OwnLinksInsideTheDrivesAreFollowed) {
  link("INFO.TXT", drive_ + "/BULL/SAME.TXT", ::geteuid());
  link(drive_ + "/BULL", drive_ + "/DIRLINK", ::geteuid());
  link("../c/BULL/INFO.TXT", drive_ + "/UPLINK", ::geteuid());
  EXPECT_EQ(read_via(drive_ + "/BULL/SAME.TXT", mapped_), "inside\n");
  EXPECT_EQ(read_via(drive_ + "/DIRLINK/INFO.TXT", mapped_), "inside\n");
  EXPECT_EQ(read_via(drive_ + "/DIRLINK/SAME.TXT", mapped_), "inside\n");
  EXPECT_EQ(read_via(drive_ + "/UPLINK", mapped_), "inside\n");
}

TEST_F(SafeOpenTest, LinksLeavingTheDrivesAreFollowedOnlyWithoutAMap) {
  link(root_ + "/outside/secret", drive_ + "/BULL/OUT.TXT", ::geteuid());
  link("../../outside", drive_ + "/BULL/OUTDIR", ::geteuid());
  EXPECT_EQ(read_via(drive_ + "/BULL/OUT.TXT", mapped_), "<refused>");
  EXPECT_EQ(read_via(drive_ + "/BULL/OUTDIR/secret", mapped_), "<refused>");
  EXPECT_EQ(read_via(drive_ + "/BULL/OUT.TXT", owner_only_), "secret\n");
  EXPECT_EQ(read_via(drive_ + "/BULL/OUTDIR/secret", owner_only_), "secret\n");
  // A trusted link inside that leads on through one that leaves.
  link("OUT.TXT", drive_ + "/BULL/CHAIN.TXT", ::geteuid());
  EXPECT_EQ(read_via(drive_ + "/BULL/CHAIN.TXT", mapped_), "<refused>");
}

TEST_F(SafeOpenTest, LinksOfAnotherUserAreNeverFollowed) {
  if (!root()) GTEST_SKIP() << "a link owned by another user needs root";
  link("INFO.TXT", drive_ + "/BULL/FOREIGN.TXT", nobody);
  link(drive_ + "/BULL", drive_ + "/FOREIGNDIR", nobody);
  link("FOREIGN.TXT", drive_ + "/BULL/MINE.TXT", ::geteuid());
  for (const LinkRule* rule : {&mapped_, &owner_only_}) {
    EXPECT_EQ(read_via(drive_ + "/BULL/FOREIGN.TXT", *rule), "<refused>");
    EXPECT_EQ(read_via(drive_ + "/FOREIGNDIR/INFO.TXT", *rule), "<refused>");
    EXPECT_EQ(read_via(drive_ + "/BULL/MINE.TXT", *rule), "<refused>");
    EXPECT_EQ(open_regular((drive_ + "/BULL/FOREIGN.TXT").c_str(), OpenFor::appending, *rule), -1);
  }
  EXPECT_EQ(read_all(drive_ + "/BULL/INFO.TXT"), "inside\n");
}

TEST_F(SafeOpenTest, LinkLoopsEnd) {
  link("B", drive_ + "/BULL/A", ::geteuid());
  link("A", drive_ + "/BULL/B", ::geteuid());
  EXPECT_EQ(read_via(drive_ + "/BULL/A", owner_only_), "<refused>");
}

TEST_F(SafeOpenTest, PlaceOfAMissingNameAndOfAMissingDirectory) {
  HeldPlace place;
  ASSERT_TRUE(resolve_place((drive_ + "/BULL/NEW.TXT").c_str(), mapped_, &place));
  EXPECT_STREQ(place.name, "NEW.TXT");
  release_place(&place);
  EXPECT_FALSE(resolve_place((drive_ + "/GONE/NEW.TXT").c_str(), mapped_, &place));
  EXPECT_FALSE(resolve_place((drive_ + "/BULL/INFO.TXT/X").c_str(), mapped_, &place));
  EXPECT_FALSE(resolve_place("relative/path", mapped_, &place));
  // A missing name in a linked directory is a place; a link to nothing is not.
  link("BULL", drive_ + "/LINKED", ::geteuid());
  ASSERT_TRUE(resolve_place((drive_ + "/LINKED/NEW.TXT").c_str(), mapped_, &place));
  release_place(&place);
  link("GONE.TXT", drive_ + "/BULL/DANGLING", ::geteuid());
  EXPECT_FALSE(resolve_place((drive_ + "/BULL/DANGLING").c_str(), mapped_, &place));
  EXPECT_EQ(place.directory, -1);
}

TEST_F(SafeOpenTest, FilesOfPseudoFileSystemsAreNotRegular) {
  for (const char* path : {"/proc/self/comm", "/sys/kernel/uevent_seqnum"}) {
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) continue;  // not mounted here
    errno = 0;
    EXPECT_EQ(open_regular(path, OpenFor::reading, owner_only_), -1) << path;
    EXPECT_EQ(errno, ENXIO) << path;
    EXPECT_EQ(open_regular(path, OpenFor::appending, owner_only_), -1) << path;
  }
}

// A second link to a file opens when no other account can have made it.
TEST_F(SafeOpenTest, HardLinksOpenOnlyWhenNoOtherAccountCanHaveMadeThem) {
  // BULL may be written by every account; <root> by the running user alone.
  const std::string mine = root_ + "/mine";
  write(mine, "mine\n");
  ASSERT_EQ(::link(mine.c_str(), (root_ + "/second").c_str()), 0);
  EXPECT_EQ(read_via(root_ + "/second", owner_only_), "mine\n");
  ASSERT_EQ(::chmod((drive_ + "/BULL").c_str(), 0777), 0);
  ASSERT_EQ(::link(mine.c_str(), (drive_ + "/BULL/third").c_str()), 0);
  // Root's own file in a directory others may write could be their link.
  EXPECT_EQ(read_via(drive_ + "/BULL/third", owner_only_), root() ? "<refused>" : "mine\n");
  if (!root()) return;
  const std::string theirs = root_ + "/theirs";
  write(theirs, "theirs\n");
  ASSERT_EQ(::chown(theirs.c_str(), nobody, nobody), 0);
  EXPECT_EQ(read_via(theirs, owner_only_), "theirs\n");  // one link
  ASSERT_EQ(::link(theirs.c_str(), (root_ + "/their-second").c_str()), 0);
  errno = 0;
  EXPECT_EQ(read_via(theirs, owner_only_), "<refused>");
  EXPECT_EQ(errno, EMLINK);
}

// Every directory a program's walk holds and the program itself must be
// trusted; the failure names the first component that is not.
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
  EXPECT_FALSE(resolve_program((game + "/kdv").c_str(), mapped_, account, &place, &failure));
  EXPECT_EQ(failure.why, Distrust::other_writable);
  EXPECT_STREQ(failure.component, game.c_str());
  EXPECT_EQ(errno, EACCES);
  ASSERT_EQ(::chmod(game.c_str(), 0755), 0);
  // A directory above that is not sticky.
  ASSERT_EQ(::chmod(drive_.c_str(), 0777), 0);
  EXPECT_FALSE(resolve_program((game + "/kdv").c_str(), mapped_, account, &place, &failure));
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
  EXPECT_EQ(std::string(failure.component), drive_ + "/BULL");
}

// A walk that starts at a directory kept from an earlier walk ends where a
// whole walk ends, under each rule; a name is looked at anew every time.
TEST_F(SafeOpenTest, WalksKeptInACacheEndWhereWholeWalksEnd) {
  link("INFO.TXT", drive_ + "/BULL/SAME.TXT", ::geteuid());
  link(drive_ + "/BULL", drive_ + "/DIRLINK", ::geteuid());
  link("../../outside", drive_ + "/BULL/OUTDIR", ::geteuid());
  link(root_ + "/outside/secret", drive_ + "/BULL/OUT.TXT", ::geteuid());
  const std::string paths[] = {
      drive_ + "/BULL/INFO.TXT",         drive_ + "/BULL/SAME.TXT", drive_ + "/DIRLINK/INFO.TXT",
      drive_ + "/DIRLINK/SAME.TXT",      drive_ + "/BULL/OUT.TXT",  drive_ + "/BULL/OUTDIR/secret",
      drive_ + "/BULL/../BULL/INFO.TXT", drive_ + "/BULL/NEW.TXT",  drive_ + "/GONE/INFO.TXT",
      drive_ + "/BULL/INFO.TXT/",        drive_ + "/BULL/.",        drive_ + "/BULL/..",
  };
  WalkCache cache;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& path : paths) {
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
          EXPECT_EQ(a.st_ino, b.st_ino) << path;
          EXPECT_EQ(kept.found, whole.found) << path;
        }
        release_place(&whole);
        release_place(&kept);
        const int fd = open_regular(path.c_str(), OpenFor::reading, *rule, 0666, &cache);
        EXPECT_EQ(fd >= 0, read_via(path, *rule) != "<refused>") << path;
        if (fd >= 0) ::close(fd);
      }
    }
  }
  forget_walks(&cache);
  for (const WalkCache::Entry& e : cache.entry) EXPECT_EQ(e.directory, -1);
}

// What is kept stays the directory walked to, whatever takes its name
// meanwhile; once forgotten, the next walk sees the tree as it is now.
TEST_F(SafeOpenTest, AForgottenCacheSeesTheTreeAsItIs) {
  write(root_ + "/outside/INFO.TXT", "outside\n");
  WalkCache cache;
  const std::string path = drive_ + "/BULL/INFO.TXT";
  HeldPlace place;
  ASSERT_TRUE(resolve_place(path.c_str(), mapped_, &place, &cache));
  release_place(&place);
  ASSERT_EQ(::rename((drive_ + "/BULL").c_str(), (drive_ + "/OLD").c_str()), 0);
  link("../outside", drive_ + "/BULL", ::geteuid());
  int fd = open_regular(path.c_str(), OpenFor::reading, mapped_, 0666, &cache);
  ASSERT_GE(fd, 0);
  char buf[16] = {};
  EXPECT_EQ(::read(fd, buf, sizeof buf - 1), 7);
  EXPECT_STREQ(buf, "inside\n");
  ::close(fd);
  forget_walks(&cache);
  EXPECT_EQ(open_regular(path.c_str(), OpenFor::reading, mapped_, 0666, &cache), -1);
  EXPECT_EQ(read_via(path, owner_only_), "outside\n");
}

class ReplacementTest : public SafeOpenTest {
 protected:
  // A replacement of the place of path, written with text and committed.
  bool replace(const std::string& path, const std::string& text) {
    HeldPlace place;
    if (!resolve_place(path.c_str(), mapped_, &place)) return false;
    ReplacementFile r;
    bool ok = create_replacement(place, ::geteuid(), 0640, &r);
    if (ok) {
      ok = ::write(r.file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(r.file);
      ok = ok && commit_replacement_at(place, r);
    }
    release_place(&place);
    return ok;
  }
  static int temp_files_in(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return -1;
    int n = 0;
    while (const dirent* e = ::readdir(d)) n += std::strncmp(e->d_name, ".zentu-", 7) == 0;
    ::closedir(d);
    return n;
  }
  struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
  }
};

TEST_F(ReplacementTest, TemporaryFileIsLockedAndNamedLikeMkstemp) {
  HeldPlace place;
  ASSERT_TRUE(resolve_place((drive_ + "/BULL/INFO.TXT").c_str(), mapped_, &place));
  ReplacementFile r;
  ASSERT_TRUE(create_replacement(place, ::geteuid(), 0640, &r));
  EXPECT_EQ(std::strlen(r.temp_name), 13u);
  EXPECT_EQ(std::strncmp(r.temp_name, ".zentu-", 7), 0);
  int other = ::openat(place.directory, r.temp_name, O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  ::close(r.file);
  discard_replacement_at(place, r);
  EXPECT_NE(::faccessat(place.directory, r.temp_name, F_OK, 0), 0);
  release_place(&place);
  EXPECT_EQ(read_all(drive_ + "/BULL/INFO.TXT"), "inside\n");
}

TEST_F(ReplacementTest, TheOldFileGoesWholeAndAReaderKeepsIt) {
  const std::string info = drive_ + "/BULL/INFO.TXT";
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
    write(info, "inside\n");
    HeldPlace place;
    ASSERT_TRUE(resolve_place(info.c_str(), mapped_, &place)) << c.what;
    ReplacementFile r;
    ASSERT_TRUE(create_replacement(place, ::geteuid(), 0640, &r)) << c.what;
    ASSERT_EQ(::write(r.file, "new\n", 4), 4);
    ::close(r.file);
    c.change(info);
    EXPECT_EQ(commit_replacement_at(place, r), c.committed) << c.what;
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
  ASSERT_EQ(::chmod(info.c_str(), 0604), 0);
  ASSERT_TRUE(replace(info, "new\n"));
  EXPECT_EQ(read_all(info), "new\n");
  EXPECT_EQ(stat_of(info).st_mode & 07777, 0604u);
  ASSERT_TRUE(replace(drive_ + "/BULL/NEW.TXT", "made\n"));
  EXPECT_EQ(stat_of(drive_ + "/BULL/NEW.TXT").st_mode & 07777, 0640u);
}

TEST_F(ReplacementTest, ThroughATrustedLinkTheTargetIsReplacedAndTheLinkStays) {
  link("INFO.TXT", drive_ + "/BULL/LINK.TXT", ::geteuid());
  ASSERT_TRUE(replace(drive_ + "/BULL/LINK.TXT", "via link\n"));
  EXPECT_EQ(read_all(drive_ + "/BULL/INFO.TXT"), "via link\n");
  struct stat st;
  ASSERT_EQ(::lstat((drive_ + "/BULL/LINK.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(ReplacementTest, ReadOnlyAndOtherKindsAreNotReplaced) {
  const std::string info = drive_ + "/BULL/INFO.TXT";
  ASSERT_EQ(::chmod(info.c_str(), 0444), 0);
  EXPECT_FALSE(replace(info, "new\n"));
  EXPECT_EQ(read_all(info), "inside\n");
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
  EXPECT_FALSE(replace(info, "refused\n"));
  EXPECT_EQ(read_all(info), "again\n");
}

}  // namespace
}  // namespace zentu
