// The POSIX host: host paths given by the sysop, the log's open, writable
// directories, startable programs, returning outside the drives, and the
// process's own facts.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_path.hpp"
#include "platform/posix/test_tree.hpp"

namespace zentu {
namespace {

using PosixHostPaths = PosixHostTest;

TEST_F(PosixHostPaths, HostDirectoryResolvesLinksAndRelativePaths) {
  ASSERT_EQ(::symlink(path("c/BBS").c_str(), path("link").c_str()), 0);
  PosixHost& host = start_in_bbs();
  struct Case {
    std::string given;
    bool found;
    std::string expected;
  } cases[] = {
      {path("c/BBS"), true, path("c/BBS")},
      {path("c/BBS") + "/", true, path("c/BBS")},
      {path("link"), true, path("c/BBS")},           // the link resolved
      {"DOORS/kdv", true, path("c/BBS/DOORS/kdv")},  // from the working directory
      {"../case/..", true, path("c")},
      {path("c/case/file.txt"), false, ""},  // a file names no directory
      {path("none"), false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    HostDirectory dir;
    EXPECT_EQ(host.host_directory(c.given.c_str(), dir), c.found) << c.given;
    if (c.found) {
      EXPECT_EQ(std::string(dir.path), c.expected) << c.given;
    }
  }
}

TEST_F(PosixHostPaths, HostPathsFollowLinksOfTrustedOwnersOnly) {
  // A link out of every drive, of this user: a host path through it is
  // followed (the ownership rule alone), and the places found there are
  // host paths as well, so their own links are judged the same way.
  make_dirs("outside");
  put("outside/DOOR.SYS", "COM1:\r\n");
  ASSERT_EQ(::symlink(path("outside").c_str(), path("c/BBS/NODE").c_str()), 0);
  ASSERT_EQ(::symlink(path("outside/DOOR.SYS").c_str(), path("c/BBS/LINKED.SYS").c_str()), 0);
  PosixHost& host = start_in_bbs();
  HostDirectory dir;
  ASSERT_TRUE(host.host_directory(path("c/BBS/NODE").c_str(), dir));
  EXPECT_TRUE(dir.given_host_path);
  Place place;
  ASSERT_TRUE(host.find_entry(dir, "door.sys", EntryKind::any, place));
  EXPECT_TRUE(place.given_host_path);
  ASSERT_TRUE(host.host_file_place(path("c/BBS/LINKED.SYS").c_str(), place));
  EXPECT_TRUE(place.given_host_path);
  const Opened o = host.open_read(place);
  EXPECT_NE(o.file, no_file);
  host.close(o.file);
  // The same file found through drive C: is refused: the link leads out.
  EXPECT_EQ(host.open_read(here(host, "LINKED.SYS")).file, no_file);
  // Another user's link is followed by no path at all.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a link of another user";
  ASSERT_EQ(::lchown(path("c/BBS/NODE").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::lchown(path("c/BBS/LINKED.SYS").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(host.host_directory(path("c/BBS/NODE").c_str(), dir));
  EXPECT_FALSE(host.host_directory(path("c/BBS/NODE/..").c_str(), dir));
  ASSERT_TRUE(host.host_file_place(path("c/BBS/LINKED.SYS").c_str(), place));
  EXPECT_EQ(host.open_read(place).error.kind, HostError::denied);
  EXPECT_EQ(host.open_log(place).error.kind, HostError::denied);
}

TEST_F(PosixHostPaths, HostFilePlaceKeepsTheNameAsGiven) {
  PosixHost& host = start_in_bbs();
  struct Case {
    std::string given;
    bool placed;
    std::string expected;
  } cases[] = {
      {path("c/case/FILE.TXT"), true, path("c/case/FILE.TXT")},  // not looked up case-blind
      {path("c/BBS/new.log"), true, path("c/BBS/new.log")},      // need not exist
      {"zentu.log", true, path("c/BBS/zentu.log")},
      {path("c/BBS") + "/", false, ""},
      {path("c/BBS/.."), false, ""},
      {path("none/zentu.log"), false, ""},
  };
  for (const Case& c : cases) {
    Place place;
    EXPECT_EQ(host.host_file_place(c.given.c_str(), place), c.placed) << c.given;
    if (c.placed) {
      EXPECT_EQ(std::string(place.path), c.expected) << c.given;
      EXPECT_EQ(std::string(place.directory()) + std::string(place.name()), c.expected);
    }
  }
}

TEST_F(PosixHostPaths, LogOpensOnlyRegularFilesWithoutWaitingAndCreates0644LessUmask) {
  ::umask(027);
  ASSERT_EQ(::mkfifo(path("c/BBS/fifo").c_str(), 0644), 0);
  put("c/BBS/old.log", "earlier\n", 0600);
  PosixHost& host = start_in_bbs();
  Place place;
  ASSERT_TRUE(host.host_file_place(path("c/BBS/new.log").c_str(), place));
  const Opened created = host.open_log(place);
  ASSERT_NE(created.file, no_file);
  EXPECT_FALSE(host.write(created.file, "one\n", 4).failed());
  host.close(created.file);
  struct stat st;
  ASSERT_EQ(::stat(path("c/BBS/new.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_TRUE(host.host_file_place(path("c/BBS/old.log").c_str(), place));
  const Opened old = host.open_log(place);
  ASSERT_NE(old.file, no_file);
  EXPECT_FALSE(host.write(old.file, "two\n", 4).failed());
  host.close(old.file);
  EXPECT_EQ(slurp("c/BBS/old.log"), "earlier\ntwo\n");
  ASSERT_EQ(::stat(path("c/BBS/old.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A FIFO without a reader: no wait, no open. A directory: not a file.
  for (const char* rel : {"c/BBS/fifo", "c/BBS/DOORS"}) {
    ASSERT_TRUE(host.host_file_place(path(rel).c_str(), place));
    const Opened o = host.open_log(place);
    EXPECT_EQ(o.file, no_file) << rel;
    EXPECT_TRUE(o.error.failed()) << rel;
  }
}

TEST_F(PosixHostPaths, MayWriteDirectory) {
  make_dirs("c/RO");
  ::chmod(path("c/RO").c_str(), 0555);
  PosixHost& host = start_in_bbs();
  HostDirectory dir;
  ASSERT_TRUE(host.host_directory(path("c/BBS").c_str(), dir));
  EXPECT_EQ(host.may_write_directory(dir).kind, HostError::none);
  ASSERT_TRUE(host.host_directory(path("c/RO").c_str(), dir));
  // Root may write anywhere; the answer is the host's own.
  EXPECT_EQ(host.may_write_directory(dir).kind,
            ::geteuid() == 0 ? HostError::none : HostError::denied);
  copy_host_path(path("c/none").c_str(), dir.path, sizeof dir.path);
  EXPECT_EQ(host.may_write_directory(dir).kind, HostError::missing);
  copy_host_path(path("c/case/file.txt").c_str(), dir.path, sizeof dir.path);
  EXPECT_EQ(host.may_write_directory(dir).kind, HostError::not_a_file);
  ::chmod(path("c/RO").c_str(), 0755);
}

TEST_F(PosixHostPaths, MayStartLooksAtTheFirstBytes) {
  put_script("c/BBS/SCRIPT", "exit 0\n");
  put("c/BBS/TEXT", "not a program\n", 0755);
  put("c/BBS/SHORT", "#", 0755);
  put("c/BBS/DATA", "#!/bin/sh\n", 0644);
  // An ELF header in the drive (a link to /proc/self/exe would lead out of
  // every drive, and such a link is not read).
  put("c/BBS/ELF",
      std::string("\x7f"
                  "ELF\x02\x01\x01\x00",
                  8),
      0755);
  PosixHost& host = start_in_bbs();
  struct Case {
    const char* name;
    HostError::Kind why;
  } cases[] = {{"SCRIPT", HostError::none},         {"ELF", HostError::none},
               {"TEXT", HostError::refused},        {"SHORT", HostError::refused},
               {"DATA", HostError::not_executable}, {"GONE", HostError::missing}};
  for (const Case& c : cases) EXPECT_EQ(host.may_start(here(host, c.name)).kind, c.why) << c.name;
}

TEST_F(PosixHostPaths, ReturnToADirectoryOutsideEveryDrive) {
  make_dirs("elsewhere");
  PosixHost& host = start("C=@/c", "elsewhere");
  EXPECT_EQ(host.current_drive(), 0);
  HostDirectory start_dir;
  ASSERT_TRUE(host.find_directory("", start_dir));
  EXPECT_EQ(std::string(start_dir.path), path("elsewhere"));
  ASSERT_TRUE(host.change_directory("C:\\BBS"));
  host.select_drive(3);
  EXPECT_EQ(cwd(), "c/BBS");
  ASSERT_TRUE(host.return_to(start_dir));
  EXPECT_EQ(host.current_drive(), 0);
  EXPECT_EQ(cwd(), "elsewhere");
  HostDirectory now;
  ASSERT_TRUE(host.find_directory("", now));
  EXPECT_EQ(std::string(now.path), path("elsewhere"));
  // C: kept its own current directory.
  host.select_drive(3);
  EXPECT_EQ(directory(host), "C:\\BBS");
  HostDirectory gone;
  copy_host_path(path("gone").c_str(), gone.path, sizeof gone.path);
  EXPECT_FALSE(host.return_to(gone));
  EXPECT_EQ(host.current_drive(), 3);
}

TEST_F(PosixHostPaths, TheProcessAndItsRights) {
  PosixHost& unset = start(nullptr, "c/BBS");
  EXPECT_EQ(unset.process_id(), static_cast<long>(::getpid()));
  EXPECT_EQ(unset.privileged(), ::geteuid() == 0);
  EXPECT_TRUE(unset.default_drive_map());
  EXPECT_TRUE(start("", "c/BBS").default_drive_map());
  EXPECT_FALSE(start_in_bbs().default_drive_map());
  char text[64];
  host_->error_text({HostError::denied, EACCES}, text, sizeof text);
  EXPECT_STREQ(text, "Permission denied");
  host_->error_text({HostError::missing, 0}, text, sizeof text);
  EXPECT_STREQ(text, "No such file or directory");
  char small[5];
  host_->error_text({HostError::denied, EACCES}, small, sizeof small);
  EXPECT_STREQ(small, "Perm");
}

}  // namespace
}  // namespace zentu
