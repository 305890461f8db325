// Tests of the POSIX host in a real directory tree under /tmp.
#include "platform/posix_host.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zentu {
namespace {

// Signals whose actions SetUp saves and TearDown puts back, because building a PosixHost installs
// handlers for the whole process and some tests set SIG_IGN. A signal changed by a test but absent
// here would keep that change in the tests that follow.
constexpr int touched_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                                   SIGUSR2, SIGXCPU, SIGXFSZ, SIGPIPE, SIGCHLD};

// nftw callback for TearDown. The walk runs with FTW_DEPTH, so a directory is empty by the time
// remove reaches it, and with FTW_PHYS, so a symbolic link is removed and not followed. A non-zero
// result stops the walk.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A real directory tree under /tmp for each test, the process's working
// directory, environment, umask and signal state put back afterwards.
// Drive C: is <root>/c and D: is <root>/d:
//   c/BBS/DOORS/kdv  c/BBS/Bull  c/case/{DOORS,Doors,doors}  c/case/file.txt
//   d/GAMES
class PosixHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zentu-posix-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    char real[PATH_MAX];
    // The host compares drive roots with getcwd, which reports a path free of symbolic links. The
    // root is resolved too, so that cwd() can strip it as a prefix even where /tmp is itself a
    // link.
    ASSERT_NE(::realpath(name, real), nullptr);
    root_ = real;
    ASSERT_NE(::getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
    if (const char* v = std::getenv("ZENTU_DRIVES")) saved_drives_ = v, had_drives_ = true;
    // A fixed umask keeps file modes independent of the shell that runs the tests. It has to be
    // set before a host is made, since the constructor reads it.
    saved_umask_ = ::umask(022);
    for (std::size_t i = 0; i < std::size(touched_signals); ++i)
      ::sigaction(touched_signals[i], nullptr, &saved_actions_[i]);
    ::sigprocmask(SIG_SETMASK, nullptr, &saved_mask_);
    // The three spellings of "doors" need a file system that tells case apart. On one that does
    // not, they would collapse into one directory and the case-choice tests would fail.
    for (const char* d : {"c/BBS/DOORS/kdv", "c/BBS/Bull", "c/case/DOORS", "c/case/Doors",
                          "c/case/doors", "d/GAMES"})
      make_dirs(d);
    put("c/case/file.txt", "");
  }
  void TearDown() override {
    // The host goes first, so that its destructor can discard open replacements while their
    // directory still exists and before the signal actions are put back.
    host_.reset();
    ASSERT_EQ(::chdir(saved_cwd_), 0);
    if (had_drives_)
      ::setenv("ZENTU_DRIVES", saved_drives_.c_str(), 1);
    else
      ::unsetenv("ZENTU_DRIVES");
    ::umask(saved_umask_);
    for (std::size_t i = 0; i < std::size(touched_signals); ++i)
      ::sigaction(touched_signals[i], &saved_actions_[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    ::nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }

  // An empty rel gives the root without a trailing slash.
  std::string path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }
  // '@' in text stands for the tree's root.
  std::string at(const std::string& text) const {
    std::string out;
    for (char c : text) out += c == '@' ? root_ : std::string(1, c);
    return out;
  }
  // Makes each parent in turn: "a/b/c" makes a, then a/b, then a/b/c. The result of mkdir is
  // ignored, so parts that already exist do no harm.
  void make_dirs(const std::string& rel) {
    std::string p = root_;
    std::stringstream parts(rel);
    for (std::string part; std::getline(parts, part, '/');) {
      p += "/" + part;
      ::mkdir(p.c_str(), 0755);
    }
  }
  void put(const std::string& rel, const std::string& bytes, mode_t mode = 0644) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before chmod. The chmod sets the exact mode, which the umask would otherwise trim.
    std::ofstream(path(rel), std::ios::binary) << bytes;
    ::chmod(path(rel).c_str(), mode);
  }
  // A file that is missing reads as an empty string, so a test that must tell missing from empty
  // uses exists as well.
  std::string slurp(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& rel) const {
    struct stat st;
    // lstat looks at the entry itself, so a dangling link counts as existing.
    return ::lstat(path(rel).c_str(), &st) == 0;
  }
  // Names of the temporary files left in the directory rel.
  std::vector<std::string> temps(const std::string& rel) const {
    // The prefix tested below must stay in step with the temp_name template in open_replacement.
    // If the two drift apart, the checks for leftover files pass without finding anything.
    std::vector<std::string> out;
    if (DIR* d = ::opendir(path(rel).c_str())) {
      while (dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, ".zentu-", 7) == 0) out.push_back(e->d_name);
      ::closedir(d);
    }
    return out;
  }
  // A host made with ZENTU_DRIVES = drives ('@' for the root; nullptr
  // unset), started in the directory rel.
  PosixHost& start(const char* drives, const std::string& rel) {
    // The old host is released before anything changes, which discards its open replacements. The
    // environment and the working directory must both be in place before the new host is built,
    // because its constructor reads each of them.
    host_.reset();
    if (drives)
      ::setenv("ZENTU_DRIVES", at(drives).c_str(), 1);
    else
      ::unsetenv("ZENTU_DRIVES");
    EXPECT_EQ(::chdir(path(rel).c_str()), 0) << rel;
    host_ = std::make_unique<PosixHost>();
    return *host_;
  }
  PosixHost& start_in_bbs() { return start("C=@/c,D=@/d", "c/BBS"); }
  static std::string directory(Host& host) {
    char out[host_path_size];
    return host.current_directory(out, sizeof out) ? out : "(fails)";
  }
  std::string cwd() const {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return "(fails)";
    std::string s = buf;
    // At the root itself s is exactly as long as root_, and substr(size + 1) would throw. The min
    // turns that case into substr(size), which is the empty string.
    return s.compare(0, root_.size(), root_) == 0 ? s.substr(std::min(s.size(), root_.size() + 1))
                                                  : s;
  }
  // An executable script that records what it was started with.
  void put_script(const std::string& rel, const std::string& body, mode_t mode = 0755) {
    // The host spawns the file itself and not through a shell, so the interpreter line is what
    // makes the script runnable.
    put(rel, "#!/bin/sh\n" + body, mode);
  }

  std::string root_;
  std::unique_ptr<PosixHost> host_;

 private:
  char saved_cwd_[PATH_MAX];
  std::string saved_drives_;
  // Tells a variable that was unset from one that was set but empty, so that TearDown restores the
  // right one of the two.
  bool had_drives_ = false;
  mode_t saved_umask_ = 022;
  struct sigaction saved_actions_[std::size(touched_signals)];
  sigset_t saved_mask_;
};

// Runs body in a forked process, which ends with body's result as its exit
// code; answers the wait status.
template <typename Body>
int in_child(Body body) {
  // Pending output is flushed before the fork, so the child does not inherit a copy that it could
  // print a second time.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  // _exit skips destructors and the fixture's TearDown. The child therefore leaves the tree to the
  // parent, and a temporary file that disappears was removed by the code under test and not by
  // ~PosixHost.
  if (pid == 0) ::_exit(body());
  int status = -1;
  ::waitpid(pid, &status, 0);
  return status;
}

// Drives and directories.

TEST_F(PosixHostTest, StartsOnTheDeepestDriveHoldingTheWorkingDirectory) {
  make_dirs("a/b/c");
  // getcwd reports a/b/c with no trace of the link, so the case with C=@/link matches only if the
  // drive's root is held with the link resolved.
  ASSERT_EQ(::symlink("a", path("link").c_str()), 0);
  struct Case {
    const char* drives;
    const char* cwd;
    int drive;
    const char* dir;
  } cases[] = {
      {"C=@,D=@/a,E=@/a/b", "a/b/c", 5, "E:\\c"}, {"C=@,E=@/a/b,D=@/a", "a/b", 5, "E:\\"},
      {"C=@,D=@/a,E=@/a/b", "a", 4, "D:\\"},      {"C=@,D=@/a,E=@/a/b", "", 3, "C:\\"},
      {"C=@/link", "a/b/c", 3, "C:\\b\\c"},       {"C=@/a/b", "c", 0, "(fails)"},
  };
  // The depth of a root is its count of slashes, so for a/b/c the root @/a/b beats @/a and @, and
  // the rest, "c", becomes the drive's directory. One case lists E before D to show that order in
  // the map does not decide. A start outside the mapped drives gives drive 0, which is no map
  // problem.
  for (const Case& c : cases) {
    PosixHost& host = start(c.drives, c.cwd);
    EXPECT_EQ(host.current_drive(), c.drive) << c.drives << " " << c.cwd;
    EXPECT_EQ(directory(host), c.dir) << c.drives << " " << c.cwd;
    EXPECT_EQ(host.drive_map_problem(), nullptr);
  }
  // Unset, drive C: is the host's root.
  PosixHost& host = start(nullptr, "a/b");
  // C: at the host's root makes the DOS path the whole host path with its slashes turned round.
  std::string want = "C:" + path("a/b");
  for (char& ch : want)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(host.current_drive(), 3);
  EXPECT_EQ(directory(host), want);
}

// The first entry is good, yet it is not mapped either: the whole map is parsed and checked before
// the first drive is set.
TEST_F(PosixHostTest, MalformedMapMapsNothing) {
  PosixHost& host = start("C=@/c,D=bbs", "c/BBS");
  ASSERT_NE(host.drive_map_problem(), nullptr);
  EXPECT_STREQ(host.drive_map_problem(),
               "ZENTU_DRIVES: entry \"D=bbs\" does not give an absolute directory");
  EXPECT_EQ(host.current_drive(), 0);
  EXPECT_EQ(directory(host), "(fails)");
  EXPECT_FALSE(host.change_directory("C:\\BBS"));
  EXPECT_EQ(cwd(), "c/BBS");
}

// Both slashes separate, and doubled or trailing ones are ignored. Going above a drive's root
// fails and does not stop at the root, and a failed change leaves everything as it was. A spelling
// that matches no entry exactly takes the match that sorts first, so dOORs finds DOORS, capitals
// sorting before small letters.
TEST_F(PosixHostTest, ChangeDirectory) {
  struct Case {
    const char* path;
    bool ok;
    const char* c_dir;  // C:'s directory afterwards
    // A path with another drive's letter moves only that drive's own directory. The process stays
    // where the current drive is, so D:GAMES leaves cwd at c/BBS.
    const char* d_dir;  // D:'s directory afterwards
    const char* cwd;    // the process's working directory afterwards
  } cases[] = {
      {"", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"DOORS", true, "C:\\BBS\\DOORS", "D:\\", "c/BBS/DOORS"},
      {"doors\\KDV", true, "C:\\BBS\\DOORS\\kdv", "D:\\", "c/BBS/DOORS/kdv"},
      {"\\bbs\\bull", true, "C:\\BBS\\Bull", "D:\\", "c/BBS/Bull"},
      {"/BBS//DOORS//", true, "C:\\BBS\\DOORS", "D:\\", "c/BBS/DOORS"},
      {"\\BBS/doors\\kdv\\", true, "C:\\BBS\\DOORS\\kdv", "D:\\", "c/BBS/DOORS/kdv"},
      {".", true, "C:\\BBS", "D:\\", "c/BBS"},
      {"..", true, "C:\\", "D:\\", "c"},
      {"\\", true, "C:\\", "D:\\", "c"},
      {"DOORS\\kdv\\..\\.\\..\\Bull", true, "C:\\BBS\\Bull", "D:\\", "c/BBS/Bull"},
      {"..\\..", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"\\..", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"nothere", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"DOORS\\nothere", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"\\case\\file.txt", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"\\case\\doors", true, "C:\\case\\doors", "D:\\", "c/case/doors"},
      {"\\case\\Doors", true, "C:\\case\\Doors", "D:\\", "c/case/Doors"},
      {"\\case\\dOORs", true, "C:\\case\\DOORS", "D:\\", "c/case/DOORS"},
      {"C:..", true, "C:\\", "D:\\", "c"},
      {"D:GAMES", true, "C:\\BBS", "D:\\GAMES", "c/BBS"},
      {"d:\\games\\", true, "C:\\BBS", "D:\\GAMES", "c/BBS"},
      {"D:..", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"E:\\", false, "C:\\BBS", "D:\\", "c/BBS"},
  };
  for (const Case& c : cases) {
    PosixHost& host = start_in_bbs();
    EXPECT_EQ(host.change_directory(c.path), c.ok) << c.path;
    EXPECT_EQ(host.current_drive(), 3) << c.path;
    EXPECT_EQ(directory(host), c.c_dir) << c.path;
    EXPECT_EQ(cwd(), c.cwd) << c.path;
    // This comes after the cwd check because selecting D: moves the process's working directory
    // too.
    host.select_drive(4);
    EXPECT_EQ(directory(host), c.d_dir) << c.path;
  }
}

TEST_F(PosixHostTest, SelectDriveMovesTheWorkingDirectory) {
  PosixHost& host = start_in_bbs();
  ASSERT_TRUE(host.change_directory("D:\\GAMES"));
  host.select_drive(4);
  EXPECT_EQ(host.current_drive(), 4);
  EXPECT_EQ(cwd(), "d/GAMES");
  host.select_drive(5);  // unmapped: nothing changes
  host.select_drive(0);
  EXPECT_EQ(host.current_drive(), 4);
  EXPECT_EQ(cwd(), "d/GAMES");
  host.select_drive(3);
  // Each drive keeps its own directory while another is current, so C: comes back to BBS and not
  // to its root.
  EXPECT_EQ(directory(host), "C:\\BBS");
  EXPECT_EQ(cwd(), "c/BBS");
}

TEST_F(PosixHostTest, CurrentDirectoryNeedsRoomForItsTerminator) {
  PosixHost& host = start_in_bbs();
  char out[8];
  // "C:\BBS" is six characters, so seven bytes are the least that hold it. The root "C:\" below
  // needs four in the same way.
  EXPECT_TRUE(host.current_directory(out, 7));
  EXPECT_STREQ(out, "C:\\BBS");
  EXPECT_FALSE(host.current_directory(out, 6));
  ASSERT_TRUE(host.change_directory("\\"));
  EXPECT_TRUE(host.current_directory(out, 4));
  EXPECT_STREQ(out, "C:\\");
  EXPECT_FALSE(host.current_directory(out, 3));
}

// Files by bare name.

TEST_F(PosixHostTest, BareNamesAreFoundIgnoringCase) {
  put("c/BBS/DOOR.SYS", "COM1:\r\n");
  // Two names that differ only in case. "Note.txt" is taken exactly as asked, while "note.TXT"
  // matches neither exactly and gets NOTE.TXT, which sorts first.
  put("c/BBS/NOTE.TXT", "upper");
  put("c/BBS/Note.txt", "mixed");
  PosixHost& host = start_in_bbs();
  char buf[32];
  struct Case {
    const char* name;
    const char* want;  // nullptr: cannot be opened
  } cases[] = {
      {"door.sys", "COM1:\r\n"}, {"DOOR.SYS", "COM1:\r\n"}, {"note.TXT", "upper"},
      {"Note.txt", "mixed"},     {"missing", nullptr},      {"DOORS", nullptr},
      {"..", nullptr},           {"Bull/x", nullptr},
  };
  for (const Case& c : cases) {
    FileHandle f = host.open_read(c.name);
    if (c.want == nullptr) {
      EXPECT_EQ(f, no_file) << c.name;
      continue;
    }
    ASSERT_NE(f, no_file) << c.name;
    long n = host.read(f, buf, sizeof buf);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.want) << c.name;
    // Zero marks the end of the file, as distinct from -1 for a failed read.
    EXPECT_EQ(host.read(f, buf, sizeof buf), 0);
    host.close(f);
  }
}

TEST_F(PosixHostTest, AppendWritesTheFileFoundOrCreatesTheNameAsGiven) {
  put("c/BBS/NOTES.LOG", "one\r\n");
  PosixHost& host = start_in_bbs();
  // The first name matches NOTES.LOG apart from case and must extend it. The second matches
  // nothing and must be created with its capitals kept.
  for (const char* name : {"notes.log", "New.Log"}) {
    FileHandle f = host.open_append(name);
    ASSERT_NE(f, no_file) << name;
    EXPECT_TRUE(host.write(f, "two\r\n", 5));
    host.close(f);
  }
  EXPECT_EQ(slurp("c/BBS/NOTES.LOG"), "one\r\ntwo\r\n");
  EXPECT_EQ(slurp("c/BBS/New.Log"), "two\r\n");
  EXPECT_FALSE(exists("c/BBS/notes.log"));
  EXPECT_EQ(host.open_append("DOORS"), no_file);
}

TEST_F(PosixHostTest, ModifiedTimeOfABareName) {
  put("c/BBS/KDV.CFG", "x");
  // The pair is the access time, then the modification time, in whole seconds.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("c/BBS/KDV.CFG").c_str(), times, 0), 0);
  PosixHost& host = start_in_bbs();
  Seconds t = 0;
  ASSERT_TRUE(host.modified_time("kdv.cfg", &t));
  EXPECT_EQ(t, 1000000000);
  EXPECT_FALSE(host.modified_time("winners.kdv", &t));
}

TEST_F(PosixHostTest, Clock) {
  PosixHost& host = start_in_bbs();
  Seconds before = static_cast<Seconds>(std::time(nullptr));
  Seconds now = host.now();
  // The host's reading is bracketed by two direct ones, since the second may tick over between
  // calls and an equality test would then fail.
  EXPECT_LE(before, now);
  EXPECT_LE(now, static_cast<Seconds>(std::time(nullptr)));

  const char* saved_tz = std::getenv("TZ");
  // Copied, because the setenv below may invalidate the pointer that getenv returned.
  std::string saved = saved_tz ? saved_tz : "";
  ::setenv("TZ", "UTC0", 1);
  // The text is 25 characters, newline included, and a terminator.
  char out[26];
  host.local_time_text(0, out);
  EXPECT_STREQ(out, "Thu Jan 01 00:00:00 1970\n");
  host.local_time_text(1000000000, out);
  EXPECT_STREQ(out, "Sun Sep 09 01:46:40 2001\n");
  ::setenv("TZ", "CET-1", 1);
  // In a TZ string a negative offset lies east of UTC, so CET-1 is one hour ahead and 01:46:40
  // becomes 02:46:40. The same host sees the change because local_time_text calls tzset each time.
  host.local_time_text(1000000000, out);
  EXPECT_STREQ(out, "Sun Sep 09 02:46:40 2001\n");
  if (saved_tz)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// Replacements.

TEST_F(PosixHostTest, CommitReplacesTheWholeFileKeepingItsModeAndName) {
  // 0640 is neither the 0644 a new file would get under this umask nor the 0600 that mkostemp
  // gives, so the check at the end proves the mode was carried over.
  put("c/BBS/BULL.ANS", "old", 0640);
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement("bull.ans");
  ASSERT_NE(f, no_file);
  EXPECT_TRUE(host.write(f, "new ", 4));
  EXPECT_TRUE(host.write(f, "text", 4));
  EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "old");  // untouched until the commit
  EXPECT_EQ(temps("c/BBS").size(), 1u);
  ASSERT_TRUE(host.commit_replacement(f));
  EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "new text");
  EXPECT_FALSE(exists("c/BBS/bull.ans"));
  struct stat st;
  ASSERT_EQ(::stat(path("c/BBS/BULL.ANS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(temps("c/BBS").empty());
}

TEST_F(PosixHostTest, LargeReplacementArrivesWhole) {
  // Past 8 MiB the bulletin is handed to the disk while it is written; the
  // bytes must all arrive, in order.
  put("c/BBS/BIG.TXT", "old");
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement("BIG.TXT");
  ASSERT_NE(f, no_file);
  std::string block(64 * 1024, 'x');
  std::string want;
  // 300 blocks of 64 KiB make 19,660,800 bytes. The 8 MiB step is 128 blocks, so the hand-over
  // happens at writes 128 and 256 and the last 44 blocks are left to the commit.
  for (int i = 0; i < 300; ++i) {
    // A changing first letter makes a lost or swapped neighbouring block visible.
    block[0] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(host.write(f, block.data(), block.size()));
    want += block;
  }
  ASSERT_TRUE(host.commit_replacement(f));
  // Compared inside EXPECT_TRUE so that a failure does not print both texts of nearly 20 MB.
  EXPECT_TRUE(slurp("c/BBS/BIG.TXT") == want);
}

TEST_F(PosixHostTest, NewReplacementTakesTheUmask) {
  ::umask(027);
  // The host must be made after the umask is changed, since it works out the mode for new files
  // once, in its constructor: 0666 without 027 is 0640.
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement("New.Ans");
  ASSERT_NE(f, no_file);
  ASSERT_TRUE(host.write(f, "x", 1));
  ASSERT_TRUE(host.commit_replacement(f));
  struct stat st;
  ASSERT_EQ(::stat(path("c/BBS/New.Ans").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(slurp("c/BBS/New.Ans"), "x");
}

TEST_F(PosixHostTest, ReplacementThroughALinkReplacesTheFileItPointsTo) {
  make_dirs("c/real");
  put("c/real/bull.txt", "old");
  ASSERT_EQ(::symlink("../real/bull.txt", path("c/BBS/BULL.TXT").c_str()), 0);
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement("bull.txt");
  ASSERT_NE(f, no_file);
  EXPECT_TRUE(temps("c/BBS").empty());
  // The temporary file lies beside the real file and not beside the link, because rename works in
  // one step only within one file system.
  EXPECT_EQ(temps("c/real").size(), 1u);
  ASSERT_TRUE(host.write(f, "new", 3));
  ASSERT_TRUE(host.commit_replacement(f));
  struct stat st;
  ASSERT_EQ(::lstat(path("c/BBS/BULL.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp("c/real/bull.txt"), "new");
  EXPECT_TRUE(temps("c/real").empty());
}

TEST_F(PosixHostTest, DiscardOrCloseKeepsTheOldFile) {
  put("c/BBS/BULL.ANS", "old");
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement("BULL.ANS");
  ASSERT_NE(f, no_file);
  ASSERT_TRUE(host.write(f, "new", 3));
  host.discard_replacement(f);
  // Opening the same name again shows that the discard freed the slot and left nothing in the way.
  FileHandle g = host.open_replacement("BULL.ANS");
  ASSERT_NE(g, no_file);
  ASSERT_TRUE(host.write(g, "new", 3));
  host.close(g);
  // close has already discarded g, so it is no longer known as a replacement and the commit fails
  // without touching the target.
  EXPECT_FALSE(host.commit_replacement(g));
  EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "old");
  EXPECT_TRUE(temps("c/BBS").empty());
}

TEST_F(PosixHostTest, FailedCommitKeepsTheOldAndLeavesNoTemporaryFile) {
  put("c/BBS/BULL.ANS", "old");
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement("BULL.ANS");
  ASSERT_NE(f, no_file);
  ASSERT_TRUE(host.write(f, "new", 3));
  // The target turns into a directory that rename cannot replace.
  ASSERT_EQ(::unlink(path("c/BBS/BULL.ANS").c_str()), 0);
  make_dirs("c/BBS/BULL.ANS/inside");
  // Here rename fails after the descriptor is closed, and commit_replacement then falls back to
  // drop, which unlinks the temporary file and frees the slot.
  EXPECT_FALSE(host.commit_replacement(f));
  EXPECT_TRUE(exists("c/BBS/BULL.ANS/inside"));
  EXPECT_TRUE(temps("c/BBS").empty());
}

TEST_F(PosixHostTest, ReplacementOfANonFileFails) {
  make_dirs("c/BBS/real");
  ASSERT_EQ(::symlink("real", path("c/BBS/LINK").c_str()), 0);
  ASSERT_EQ(::symlink("gone", path("c/BBS/DANGLING").c_str()), 0);
  PosixHost& host = start_in_bbs();
  // "link" resolves to a directory, and "dangling" passes lstat but fails realpath. These refusals
  // come before mkostemp, so no temporary file is made at all.
  for (const char* name : {"DOORS", "link", "dangling", "..", ""})
    EXPECT_EQ(host.open_replacement(name), no_file) << name;
  EXPECT_TRUE(temps("c/BBS").empty());
}

TEST_F(PosixHostTest, ExitProcessDiscardsOpenReplacements) {
  put("c/BBS/BULL.ANS", "old");
  start_in_bbs();
  // The replacement is opened only in the child. The parent's copy of the host knows nothing of it
  // and cannot hide a leftover by cleaning it up later.
  int status = in_child([&] {
    FileHandle f = host_->open_replacement("BULL.ANS");
    if (f == no_file || !host_->write(f, "new", 3)) return 1;
    host_->exit_process(7);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "old");
  EXPECT_TRUE(temps("c/BBS").empty());
}

// Signals outside the game.

TEST_F(PosixHostTest, EndingSignalRemovesTemporaryFilesFirst) {
  put("c/BBS/BULL.ANS", "old");
  start_in_bbs();
  for (int sig : {SIGTERM, SIGINT, SIGQUIT}) {
    int status = in_child([&] {
      FileHandle f = host_->open_replacement("BULL.ANS");
      if (f == no_file || !host_->write(f, "new", 3)) return 1;
      ::kill(::getpid(), sig);
      // Reached only if the signal did not end the child. An ordinary exit then fails the
      // WIFSIGNALED check.
      return 2;
    });
    // The child must die of the signal itself and not exit with a code after its clean-up, so that
    // whoever waits for it sees the true cause.
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "old");
    EXPECT_TRUE(temps("c/BBS").empty()) << sig;
  }
}

TEST_F(PosixHostTest, HangupAndBrokenPipeDoNotEndTheRun) {
  PosixHost& host = start_in_bbs();
  int status = in_child([&] {
    ::kill(::getpid(), SIGHUP);
    int pipe_fds[2];
    // Standard output becomes the pipe's writing end. Once the reading end is closed, a write
    // raises SIGPIPE, which by default would end the child before it could return 7.
    if (::pipe(pipe_fds) != 0 || ::dup2(pipe_fds[1], STDOUT_FILENO) < 0) return 1;
    ::close(pipe_fds[0]);
    host.write_console("gone\n", 5);  // no reader: EPIPE, dropped
    return 7;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// Starting the game.

TEST_F(PosixHostTest, StartChoosesTheProgramFile) {
  struct Program {
    const char* name;
    bool executable;
  };
  struct Case {
    std::vector<Program> files;
    // The '@' here stands for the case's number, not for the tree's root.
    const char* dos_path;
    const char* want;  // the file started, or nullptr when nothing starts
  } cases[] = {
      {{{"KDV.COM", true}, {"kdv.exe", true}, {"kdv", true}}, "C:\\g@\\KDV", "KDV.COM"},
      {{{"KDV.COM", false}, {"Kdv.Exe", true}, {"kdv", true}}, "C:\\g@\\kdv", "Kdv.Exe"},
      {{{"KDV.COM", false}, {"kdv", true}}, "C:\\g@\\KDV", "kdv"},
      {{{"kdv", false}}, "C:\\g@\\kdv", nullptr},
      {{{"Kdv.exe", true}, {"KDV.EXE", true}}, "\\g@\\kdv", "KDV.EXE"},
      {{{"run.sh", true}, {"run.sh.com", true}}, "C:\\g@\\RUN.SH", "run.sh"},
      {{{"kdv.exe", true}}, "..\\g@\\KDV.EXE", "kdv.exe"},
      {{{"kdv.exe", true}}, "C:\\g@\\", nullptr},
      {{{"kdv.exe", true}}, "E:\\g@\\kdv", nullptr},
      {{}, "C:\\g@\\kdv", nullptr},
  };
  int n = 0;
  // Names without a dot are tried with .com, then .exe, then bare, and a match that cannot be
  // executed is passed over for the next. A name with a dot is tried only as given, so RUN.SH
  // starts run.sh and leaves run.sh.com alone.
  for (const Case& c : cases) {
    std::string dir = "g" + std::to_string(++n);
    make_dirs("c/" + dir);
    for (const Program& p : c.files)
      put_script("c/" + dir + "/" + p.name, "printf '%s\\n' \"$0\" > " + path("started") + "\n",
                 p.executable ? 0755 : 0644);
    std::string dos_path = c.dos_path;
    dos_path.replace(dos_path.find('@'), 1, std::to_string(n));
    ::unlink(path("started").c_str());
    PosixHost& host = start_in_bbs();
    EXPECT_EQ(host.start_and_wait(dos_path.c_str(), " x"), c.want != nullptr) << dos_path;
    // The script writes its own path, which shows the spelling found on disk. When nothing starts,
    // the file does not exist and slurp gives the empty string.
    EXPECT_EQ(slurp("started"), c.want ? path("c/" + dir + "/" + c.want) + "\n" : "") << dos_path;
  }
}

TEST_F(PosixHostTest, StartGivesTheTailAsPlainWordsInTheGamesDirectory) {
  put_script("c/BBS/DOORS/kdv/GAME", "pwd -P > " + path("args") +
                                         "\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> " +
                                         path("args") + "\n");
  PosixHost& host = start_in_bbs();
  // The game inherits the process's working directory, so this change is what puts it in its own
  // folder.
  ASSERT_TRUE(host.change_directory("C:\\BBS\\DOORS\\KDV"));
  // No shell reads the tail, so quotes, semicolons and $(id) arrive as plain text. Only blanks and
  // tabs split it, and a run of them makes no empty word.
  ASSERT_TRUE(host.start_and_wait("C:\\BBS\\DOORS\\KDV\\GAME",
                                  " 2 38400 1 60 Bob; rm -rf ~ $(id) `id` \"q\" *\t|x  "));
  EXPECT_EQ(slurp("args"), path("c/BBS/DOORS/kdv") +
                               "\n[2]\n[38400]\n[1]\n[60]\n[Bob;]\n[rm]\n[-rf]\n[~]\n[$(id)]\n"
                               "[`id`]\n[\"q\"]\n[*]\n[|x]\n");
  EXPECT_EQ(cwd(), "c/BBS/DOORS/kdv");
}

TEST_F(PosixHostTest, StartRefusesATailOfMoreThan125Characters) {
  put_script("c/BBS/GAME", "printf '%s\\n' \"$@\" > " + path("args") + "\n");
  PosixHost& host = start_in_bbs();
  // One blank, 122 letters and " bb" make 126 characters, one over the limit. Dropping the last b
  // gives 125, which is accepted.
  std::string tail = " " + std::string(122, 'a') + " bb";
  ASSERT_EQ(tail.size(), 126u);
  EXPECT_FALSE(host.start_and_wait("GAME", tail.c_str()));
  EXPECT_FALSE(exists("args"));
  tail.pop_back();
  EXPECT_TRUE(host.start_and_wait("GAME", tail.c_str()));
  EXPECT_EQ(slurp("args"), std::string(122, 'a') + "\nb\n");
}

TEST_F(PosixHostTest, GameStartsWithDefaultSignalsWhateverThisProcessIgnores) {
  put_script("c/BBS/GAME", "grep -E '^Sig(Ign|Blk)' /proc/self/status > " + path("status") + "\n");
  // The host is made before the signals are ignored, because its constructor installs signal
  // handling and could otherwise undo what the test sets up.
  PosixHost& host = start_in_bbs();
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &block, nullptr);
  ASSERT_TRUE(host.start_and_wait("GAME", ""));
  unsigned long long blocked = ~0ull;
  unsigned long long ignored = ~0ull;
  // The kernel lists SigBlk before SigIgn, and a space in the format also matches the line break
  // between them.
  ASSERT_EQ(std::sscanf(slurp("status").c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored),
            2);
  EXPECT_EQ(blocked, 0u);
  // Signals 32 and 33 belong to the C library, whose posix_spawn leaves them
  // ignored in every program it starts and which takes them over when it
  // needs them; every other signal is at its default.
  constexpr unsigned long long c_library_signals = 3ull << 31;
  // Signal n is bit n - 1 of the mask, so 3 shifted by 31 covers signals 32 and 33.
  EXPECT_EQ(ignored & ~c_library_signals, 0u) << std::hex << ignored;
}

TEST_F(PosixHostTest, SignalsSentWhileTheGameRunsGoToTheGame) {
  // The game has a process send it to zentu, and records what reaches it.
  start_in_bbs();
  for (const char* name : {"TERM", "HUP", "INT", "QUIT"}) {
    std::string got = path(std::string("got-") + name);
    // The sleep runs in the background because a shell delays a trap until its foreground command
    // ends, while wait is interrupted at once. If no signal arrives, the sleep runs out after ten
    // seconds and the script records "none" instead of hanging.
    put_script("c/BBS/GAME",
               std::string("trap 'echo ") + name + " > " + got + "; kill $! 2>/dev/null; exit 0' " +
                   name + "\nkill -" + name +
                   " $PPID\nsleep 10 </dev/null >/dev/null 2>&1 &\nwait $!\necho none > " + got +
                   "\n");
    // Run in a child so that the script's $PPID is a forked copy of the host and not the test
    // runner. The 7 shows that this copy outlived the signal and saw the game end.
    int status = in_child([&] { return host_->start_and_wait("GAME", "") ? 7 : 1; });
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 7) << name;
    EXPECT_EQ(slurp(std::string("got-") + name), std::string(name) + "\n");
  }
}

}  // namespace
}  // namespace zentu
