// The POSIX host: files at their places, and replacements.
#include <fcntl.h>
#include <sys/resource.h>

#include <ctime>

#include "platform/posix/test_tree.hpp"

namespace zentu {
namespace {

using PosixFiles = PosixHostTest;

// Refusals are told apart by their kind: a missing name, an entry that is no regular file and a
// link refused by the link rule must not look alike to the caller.
TEST_F(PosixFiles, OpenReadTellsWhyItFails) {
  put("c/BBS/DOOR.SYS", "COM1:\r\n");
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang the
  // test instead of failing it.
  ASSERT_EQ(::mkfifo(path("c/BBS/FIFO").c_str(), 0644), 0);
  put("OUTSIDE.SYS", "secret\r\n");
  ASSERT_EQ(::symlink(path("OUTSIDE.SYS").c_str(), path("c/BBS/OUTSIDE").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", path("c/BBS/NULL").c_str()), 0);
  // N: maps /dev, so the link to /dev/null leads into a drive.
  PosixHost& host = start("C=@/c,D=@/d,N=/dev", "c/BBS");
  // The lower-case name has to find DOOR.SYS: names are matched without regard to case on a host
  // that tells the cases apart.
  const Opened ok = host.open_read(here(host, "door.sys"));
  ASSERT_NE(ok.file, no_file);
  char buf[16];
  // "COM1:" and the two bytes of the line end make 7: the host passes the line end through
  // unchanged.
  EXPECT_EQ(host.read(ok.file, buf, sizeof buf), 7);
  host.close(ok.file);
  struct Case {
    const char* name;
    HostError::Kind why;
  } cases[] = {{"missing", HostError::missing},
               {"DOORS", HostError::not_a_file},
               {"fifo", HostError::not_a_file},   // refused without blocking
               {"outside", HostError::denied},    // a link out of every drive
               {"null", HostError::not_a_file}};  // a device through an allowed link
  for (const Case& c : cases) {
    const Opened o = host.open_read(here(host, c.name));
    EXPECT_EQ(o.file, no_file) << c.name;
    EXPECT_EQ(o.error.kind, c.why) << c.name;
  }
  // The same link as a host path given by an option or a variable: its
  // owner is trusted, wherever it leads.
  Place given = here(host, "outside");
  given.given_host_path = true;
  const Opened o = host.open_read(given);
  ASSERT_NE(o.file, no_file);
  EXPECT_EQ(host.read(o.file, buf, sizeof buf), 8);
  host.close(o.file);
}

TEST_F(PosixFiles, AppendWritesTheFileFoundOrCreatesTheNameAsGiven) {
  put("c/BBS/NOTES.LOG", "one\r\n");
  PosixHost& host = start_in_bbs();
  // The first name matches NOTES.LOG in another case and must extend that file; the second matches
  // nothing, so the file is created with the spelling given here.
  for (const char* name : {"notes.log", "New.Log"}) {
    FileHandle f = host.open_append(here(host, name)).file;
    ASSERT_NE(f, no_file) << name;
    EXPECT_FALSE(host.write(f, "two\r\n", 5).failed());
    host.close(f);
  }
  EXPECT_EQ(slurp("c/BBS/NOTES.LOG"), "one\r\ntwo\r\n");
  EXPECT_EQ(slurp("c/BBS/New.Log"), "two\r\n");
  // A second file under the lower-case spelling would mean that the existing one was not found.
  EXPECT_FALSE(exists("c/BBS/notes.log"));
  EXPECT_EQ(host.open_append(here(host, "DOORS")).file, no_file);
}

TEST_F(PosixFiles, ReadAtAnOffsetLeavesTheReadPositionAlone) {
  put("c/BBS/DATA", "0123456789");
  PosixHost& host = start_in_bbs();
  const Opened f = host.open_read(here(host, "DATA"));
  ASSERT_NE(f.file, no_file);
  char buf[16] = {};
  // This moves the read position to 2. The read after the loop must go on from there, which it
  // would not if read_at moved the position.
  ASSERT_EQ(host.read(f.file, buf, 2), 2);
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    long want;
    const char* bytes;
  } cases[] = {{0, 4, 4, "0123"}, {6, 4, 4, "6789"}, {8, 4, 2, "89"},
               {10, 4, 0, ""},    {11, 4, 0, ""},    {std::uint64_t(1) << 62, 4, 0, ""}};
  // The file has ten bytes. At offset 8 only two of the four wanted are left, so 2 comes back; at
  // 10 and beyond the answer is 0, an end of file and not an error.
  for (const Case& c : cases) {
    // Zeroed and longer than any size asked for, so that even a short read leaves a terminated
    // string to compare.
    char got[16] = {};
    EXPECT_EQ(host.read_at(f.file, c.offset, got, c.size), c.want) << c.offset;
    EXPECT_STREQ(got, c.bytes) << c.offset;
  }
  ASSERT_EQ(host.read(f.file, buf, sizeof buf), 8);
  EXPECT_EQ(std::string(buf, 8), "23456789");
  host.close(f.file);
  // The descriptor number is kept in f after the close; pread refuses it, and read_at turns that
  // into -1 rather than the 0 of an end of file.
  EXPECT_EQ(host.read_at(f.file, 0, buf, 4), -1);  // closed
}

TEST_F(PosixFiles, ModifiedTimeOfAPlace) {
  put("c/BBS/KDV.CFG", "x");
  // The access time comes first and the modification time second; both are set, and only the
  // second is read back.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("c/BBS/KDV.CFG").c_str(), times, 0), 0);
  PosixHost& host = start_in_bbs();
  Seconds t = 0;
  ASSERT_TRUE(host.modified_time(here(host, "kdv.cfg"), &t));
  EXPECT_EQ(t, 1000000000);
  // A name that is not there gives false, and t keeps its earlier value.
  EXPECT_FALSE(host.modified_time(here(host, "winners.kdv"), &t));
}

// Replacements.

TEST_F(PosixFiles, CommitReplacesTheWholeFileKeepingItsModeAndName) {
  put("c/BBS/BULL.ANS", "old", 0640);
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement(here(host, "bull.ans")).file;
  ASSERT_NE(f, no_file);
  EXPECT_FALSE(host.write(f, "new ", 4).failed());
  EXPECT_FALSE(host.write(f, "text", 4).failed());
  EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "old");  // untouched until the commit
  // The new text lies in a temporary file in the same directory until the commit.
  EXPECT_EQ(temps("c/BBS").size(), 1u);
  ASSERT_TRUE(host.commit_replacement(f));
  EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "new text");
  EXPECT_FALSE(exists("c/BBS/bull.ans"));
  struct stat st;
  ASSERT_EQ(::stat(path("c/BBS/BULL.ANS").c_str(), &st), 0);
  // The mask drops the file type bits, so only the permission bits are compared: the new file
  // takes over 0640 from the old one.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(temps("c/BBS").empty());
}

TEST_F(PosixFiles, ReplacementAndItsDirectorySyncedToTheDisk) {
  put("c/BBS/BULL.ANS", "old");
  PosixHost& host = start_in_bbs();
  const Place place = here(host, "BULL.ANS");
  FileHandle f = host.open_replacement(place).file;
  ASSERT_NE(f, no_file);
  ASSERT_FALSE(host.write(f, "new", 3).failed());
  host.start_writeback(f);
  // The sync has to come before the commit, which closes the descriptor. The directory is synced
  // after it, since only then does it hold the new entry.
  EXPECT_FALSE(host.sync_file(f).failed());
  ASSERT_TRUE(host.commit_replacement(f));
  // The directory the walks hold cannot be synced itself (O_PATH): it is
  // opened for that.
  EXPECT_FALSE(host.sync_directory(place).failed());
  EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "new");
  // no_file is answered with an error before any system call is made.
  EXPECT_TRUE(host.sync_file(no_file).failed());
  Place gone = place;
  std::snprintf(gone.path, sizeof gone.path, "%s", path("c/GONE/BULL.ANS").c_str());
  // name_at is the index of the last component in path, so it must be worked out again whenever
  // the path changes.
  gone.name_at = std::strlen(gone.path) - std::strlen("BULL.ANS");
  EXPECT_EQ(host.sync_directory(gone).kind, HostError::missing);
}

TEST_F(PosixFiles, LargeReplacementArrivesWhole) {
  // Some 19 MiB, many times any buffer on the way: the bytes must all
  // arrive, in order.
  put("c/BBS/BIG.TXT", "old");
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement(here(host, "BIG.TXT")).file;
  ASSERT_NE(f, no_file);
  std::string block(64 * 1024, 'x');
  std::string want;
  for (int i = 0; i < 300; ++i) {
    // Each block starts with a letter of its own, a to z and then over again, so a lost block or
    // two neighbours in the wrong order change the result.
    block[0] = static_cast<char>('a' + i % 26);
    ASSERT_FALSE(host.write(f, block.data(), block.size()).failed());
    want += block;
  }
  ASSERT_TRUE(host.commit_replacement(f));
  // Compared as a truth value: EXPECT_EQ would print both long strings on a mismatch.
  EXPECT_TRUE(slurp("c/BBS/BIG.TXT") == want);
}

TEST_F(PosixFiles, NewReplacementTakesTheUmask) {
  ::umask(027);
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement(here(host, "New.Ans")).file;
  ASSERT_NE(f, no_file);
  ASSERT_FALSE(host.write(f, "x", 1).failed());
  ASSERT_TRUE(host.commit_replacement(f));
  struct stat st;
  ASSERT_EQ(::stat(path("c/BBS/New.Ans").c_str(), &st), 0);
  // The umask of 027 takes write from the group and everything from others: 0666 & ~0027 is 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(slurp("c/BBS/New.Ans"), "x");
}

TEST_F(PosixFiles, ReplacementThroughALinkReplacesTheFileItPointsTo) {
  make_dirs("c/real");
  put("c/real/bull.txt", "old");
  // A relative target is resolved from the directory of the link, so from c/BBS this leads to
  // c/real/bull.txt.
  ASSERT_EQ(::symlink("../real/bull.txt", path("c/BBS/BULL.TXT").c_str()), 0);
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement(here(host, "bull.txt")).file;
  ASSERT_NE(f, no_file);
  EXPECT_TRUE(temps("c/BBS").empty());
  // The temporary file belongs beside the file the link points to, because the rename happens in
  // that directory.
  EXPECT_EQ(temps("c/real").size(), 1u);
  ASSERT_FALSE(host.write(f, "new", 3).failed());
  ASSERT_TRUE(host.commit_replacement(f));
  struct stat st;
  // lstat looks at the link itself. A rename onto the name in c/BBS would have left a regular file
  // here and the old text in c/real.
  ASSERT_EQ(::lstat(path("c/BBS/BULL.TXT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp("c/real/bull.txt"), "new");
  EXPECT_TRUE(temps("c/real").empty());
}

TEST_F(PosixFiles, DiscardOrCloseKeepsTheOldFile) {
  put("c/BBS/BULL.ANS", "old");
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement(here(host, "BULL.ANS")).file;
  ASSERT_NE(f, no_file);
  ASSERT_FALSE(host.write(f, "new", 3).failed());
  host.discard_replacement(f);
  FileHandle g = host.open_replacement(here(host, "BULL.ANS")).file;
  ASSERT_NE(g, no_file);
  ASSERT_FALSE(host.write(g, "new", 3).failed());
  // A plain close of an uncommitted replacement counts as a discard, so a caller that gives up
  // halfway cannot put a partial file in place.
  host.close(g);
  // After the close no replacement slot holds this handle, so the commit finds nothing to do and
  // returns false.
  EXPECT_FALSE(host.commit_replacement(g));
  EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "old");
  EXPECT_TRUE(temps("c/BBS").empty());
}

TEST_F(PosixFiles, FailedCommitKeepsTheOldAndLeavesNoTemporaryFile) {
  put("c/BBS/BULL.ANS", "old");
  PosixHost& host = start_in_bbs();
  FileHandle f = host.open_replacement(here(host, "BULL.ANS")).file;
  ASSERT_NE(f, no_file);
  ASSERT_FALSE(host.write(f, "new", 3).failed());
  // The target turns into a directory that rename cannot replace.
  ASSERT_EQ(::unlink(path("c/BBS/BULL.ANS").c_str()), 0);
  make_dirs("c/BBS/BULL.ANS/inside");
  // The file is already closed when the rename fails; drop then removes the temporary file and
  // frees the slot.
  EXPECT_FALSE(host.commit_replacement(f));
  EXPECT_TRUE(exists("c/BBS/BULL.ANS/inside"));
  EXPECT_TRUE(temps("c/BBS").empty());
}

TEST_F(PosixFiles, ReplacementOfANonFileFails) {
  make_dirs("c/BBS/real");
  ASSERT_EQ(::symlink("real", path("c/BBS/LINK").c_str()), 0);
  // The target is never created: a dangling link must be refused, not used to create a file where
  // it points.
  ASSERT_EQ(::symlink("gone", path("c/BBS/DANGLING").c_str()), 0);
  PosixHost& host = start_in_bbs();
  for (const char* name : {"DOORS", "link", "dangling", "..", ""})
    EXPECT_EQ(host.open_replacement(here(host, name)).file, no_file) << name;
  EXPECT_TRUE(temps("c/BBS").empty());
}

TEST_F(PosixFiles, CloseAllDiscardsOpenReplacements) {
  put("c/BBS/BULL.ANS", "old");
  start_in_bbs();
  // The replacement is opened in the child only, so the host in the parent knows nothing of it and
  // cannot be the one that cleans up.
  int status = in_child([&] {
    FileHandle f = host_->open_replacement(here(*host_, "BULL.ANS")).file;
    if (f == no_file || host_->write(f, "new", 3).failed()) return 1;
    host_->close_all();
    // The code 7 is returned only when every step before it was passed; a failed setup returns 1.
    return 7;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "old");
  EXPECT_TRUE(temps("c/BBS").empty());
}

// Signals outside the game.

TEST_F(PosixFiles, EndingSignalRemovesTemporaryFilesFirst) {
  put("c/BBS/BULL.ANS", "old");
  start_in_bbs();
  // The list mixes signals that end a process, signals that also dump core by default, and
  // real-time signals, since a temporary file must not outlive any of them.
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGPROF, SIGSYS, SIGSEGV,
                  SIGRTMIN + 1, SIGRTMAX}) {
    // Each signal ends its process, so each gets a fresh child.
    int status = in_child([&] {
      // SIGQUIT, SIGSYS and SIGSEGV would otherwise leave a core file.
      struct rlimit no_core = {0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      FileHandle f = host_->open_replacement(here(*host_, "BULL.ANS")).file;
      if (f == no_file || host_->write(f, "new", 3).failed()) return 1;
      ::kill(::getpid(), sig);
      // Reached only if the signal did not end the child; the parent then sees a normal exit and
      // fails.
      return 2;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << sig;
    // The child must still die of the signal itself, not exit normally after the cleanup, so that
    // its parent learns the true cause.
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(slurp("c/BBS/BULL.ANS"), "old");
    EXPECT_TRUE(temps("c/BBS").empty()) << sig;
  }
}

TEST_F(PosixFiles, ReplacementSweepsStaleTemporaryFilesOnly) {
  // Left by a run that was killed: older than a minute and held by no one.
  // Recent ones, and names of other patterns, stay.
  put("c/BBS/.zentu-Old123", "left over");
  put("c/BBS/.zentu-New456", "being written");
  put("c/BBS/.zentu-old", "not the pattern");
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const char* name : {"c/BBS/.zentu-Old123", "c/BBS/.zentu-old"})
    ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), old, 0), 0);
  PosixHost& host = start_in_bbs();
  // The sweep runs inside open_replacement, before its own temporary file is made.
  const FileHandle f = host.open_replacement(here(host, "BULL.ANS")).file;
  ASSERT_NE(f, no_file);
  EXPECT_FALSE(exists("c/BBS/.zentu-Old123"));
  EXPECT_TRUE(exists("c/BBS/.zentu-New456"));
  EXPECT_TRUE(exists("c/BBS/.zentu-old"));
  host.discard_replacement(f);
}

TEST_F(PosixFiles, AFileSizeLimitIsAWriteError) {
  PosixHost& host = start_in_bbs();
  // The limit applies to the whole process and its hard value is lowered too, so it is set in a
  // child.
  int status = in_child([&] {
    struct rlimit limit = {4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    FileHandle f = host.open_replacement(here(host, "BIG.ANS")).file;
    if (f == no_file) return 2;
    // The first write takes 4096 of the 8192 bytes, the loop in write tries the rest, and that
    // fails with EFBIG. The system also raises SIGXFSZ, which ends a process by default, so a
    // normal exit shows that the run outlives it.
    const std::string block(8192, 'x');
    // The system's reason comes back with the failure.
    return host.write(f, block.data(), block.size()).code == EFBIG ? 7 : 3;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_FALSE(exists("c/BBS/BIG.ANS"));
}

TEST_F(PosixFiles, ALogLineStartsOnALineOfItsOwnAndIsNeverCompleted) {
  put("c/BBS/ZENTU.LOG", "cut short");
  PosixHost& host = start_in_bbs();
  const FileHandle log = host.open_log(here(host, "ZENTU.LOG")).file;
  ASSERT_NE(log, no_file);
  // The last byte in the file is no line end, so one is written ahead of the line; the next call
  // finds the line end of "one" and adds none.
  EXPECT_FALSE(host.append_line(log, "one\n", 4, LogWait::briefly).failed());
  EXPECT_FALSE(host.append_line(log, "two\n", 4, LogWait::briefly).failed());
  EXPECT_EQ(slurp("c/BBS/ZENTU.LOG"), "cut short\none\ntwo\n");
  // Under a file-size limit the part that fits is written, the rest never.
  int status = in_child([&] {
    const off_t size = static_cast<off_t>(slurp("c/BBS/ZENTU.LOG").size());
    // The log holds 18 bytes here, so the limit is 23 and just "three" fits. The write comes back
    // with 5 of 12, which is reported as a failure and not continued.
    struct rlimit limit = {static_cast<rlim_t>(size + 5), static_cast<rlim_t>(size + 5)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 1;
    const HostError e = host.append_line(log, "three lines\n", 12, LogWait::briefly);
    if (!e.failed()) return 2;
    // With the file at its limit not one byte fits, so this line leaves no trace.
    return host.append_line(log, "x\n", 2, LogWait::briefly).failed() ? 7 : 3;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(slurp("c/BBS/ZENTU.LOG"), "cut short\none\ntwo\nthree");
  // The parent has no limit. It finds the log ending in "three" and starts a new line first, so
  // the torn line stays apart from the next.
  EXPECT_FALSE(host.append_line(log, "four\n", 5, LogWait::briefly).failed());
  EXPECT_EQ(slurp("c/BBS/ZENTU.LOG"), "cut short\none\ntwo\nthree\nfour\n");
  host.close(log);
}

TEST_F(PosixFiles, ALogLineWaitsOnlyForAWriterAndOnlyBriefly) {
  // Another open description of the log holds a lock (the same rules as
  // another process's): a read lock, which any reader can take, is not
  // waited for; a write lock is waited for a tenth of a second, then the
  // line goes out without it, and LogWait::never waits not at all.
  put("c/BBS/ZENTU.LOG", "");
  PosixHost& host = start_in_bbs();
  const FileHandle log = host.open_log(here(host, "ZENTU.LOG")).file;
  ASSERT_NE(log, no_file);
  // The local name hides the fixture's method of the same name, hence the call through this.
  const std::string path = this->path("c/BBS/ZENTU.LOG");
  struct Case {
    short lock;  // F_RDLCK or F_WRLCK held by the other description
    LogWait wait;
    bool waits;  // the line went out only after the tenth of a second
  } cases[] = {{F_RDLCK, LogWait::briefly, false},
               {F_WRLCK, LogWait::never, false},
               {F_WRLCK, LogWait::briefly, true}};
  std::string want;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lock == F_RDLCK ? "read lock" : "write lock");
    // A separate open gives a separate description; locks taken through one and the same
    // description never conflict. A read lock needs a descriptor open for reading and a write lock
    // one open for writing. The close at the end of the pass releases the lock before the next
    // case.
    const int other = ::open(path.c_str(), c.lock == F_RDLCK ? O_RDONLY : O_WRONLY);
    ASSERT_GE(other, 0);
    // Zeroed because these locks demand a process id of 0, and a length of 0 covers the file to
    // its end however far it grows.
    struct flock held = {};
    held.l_type = c.lock;
    held.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &held), 0);
    struct timespec t0, t1;
    ::clock_gettime(CLOCK_MONOTONIC, &t0);
    EXPECT_FALSE(host.append_line(log, "line\n", 5, c.wait).failed());
    ::clock_gettime(CLOCK_MONOTONIC, &t1);
    // The nanosecond part may be negative: from 1.9 s to 2.0 s gives 1000 - 900 = 100.
    const long ms = (t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_nsec - t0.tv_nsec) / 1000000;
    // lock_log pauses 2 ms up to 50 times, about 100 ms in all; 90 leaves a little room for
    // rounding.
    if (c.waits)
      EXPECT_GE(ms, 90);
    else
      EXPECT_LT(ms, 90);
    want += "line\n";
    EXPECT_EQ(slurp("c/BBS/ZENTU.LOG"), want);
    ::close(other);
  }
  // The line's own lock is given back: another writer takes it at once.
  const int other = ::open(path.c_str(), O_WRONLY);
  struct flock mine = {};
  mine.l_type = F_WRLCK;
  mine.l_whence = SEEK_SET;
  // This request does not wait, so it would fail at once if the host, whose log is still open, had
  // kept its lock.
  EXPECT_EQ(::fcntl(other, F_OFD_SETLK, &mine), 0);
  ::close(other);
  host.close(log);
}

TEST_F(PosixFiles, HangupAndBrokenPipeDoNotEndTheRun) {
  PosixHost& host = start_in_bbs();
  int status = in_child([&] {
    ::kill(::getpid(), SIGHUP);
    int pipe_fds[2];
    // Standard output becomes the pipe's write end, and the read end is closed next. The write
    // then raises SIGPIPE, which, like SIGHUP, ends a process by default; reaching the return
    // shows that neither did.
    if (::pipe(pipe_fds) != 0 || ::dup2(pipe_fds[1], STDOUT_FILENO) < 0) return 1;
    ::close(pipe_fds[0]);
    host.write_console("gone\n", 5);  // no reader: EPIPE, dropped
    return 7;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace zentu
