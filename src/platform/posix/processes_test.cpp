// The POSIX host: may a file be executed, and starting an argv in a directory.
#include <cerrno>

#include "platform/posix/test_tree.hpp"

namespace zentu {
namespace {

using PosixProcesses = PosixHostTest;

// Starts argv (a null-terminated list) in the current directory.
Ended run_argv(Host& host, std::vector<const char*> argv) {
  HostDirectory dir;
  EXPECT_TRUE(host.find_directory("", dir));
  argv.push_back(nullptr);
  StartRequest request;
  request.argv = argv.data();
  request.directory = &dir;
  return host.start_and_wait(request);
}

TEST_F(PosixProcesses, MayExecuteTellsWhy) {
  put_script("c/BBS/RUN", "exit 0\n");
  put_script("c/BBS/DATA", "exit 0\n", 0644);
  ASSERT_EQ(::symlink("RUN", path("c/BBS/LINK").c_str()), 0);
  PosixHost& host = start_in_bbs();
  struct Case {
    const char* name;
    HostError::Kind why;
  } cases[] = {{"RUN", HostError::none},
               {"LINK", HostError::none},
               {"DATA", HostError::not_executable},
               {"DOORS", HostError::not_a_file},
               {"GONE", HostError::missing}};
  for (const Case& c : cases) EXPECT_EQ(host.may_execute(here(host, c.name)).kind, c.why) << c.name;
}

TEST_F(PosixProcesses, StartGivesTheArgvUnchangedInTheDirectoryGiven) {
  put_script("c/BBS/DOORS/kdv/GAME", "pwd -P > " + path("args") +
                                         "\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> " +
                                         path("args") + "\n");
  PosixHost& host = start_in_bbs();
  const std::string program = path("c/BBS/DOORS/kdv/GAME");
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("DOORS\\KDV", dir));
  const char* argv[] = {program.c_str(), "Bob;", "$(id)", "`id`", "\"q\"", "*", "|x",
                        "a b",           "",     nullptr};
  StartRequest request;
  request.argv = argv;
  request.directory = &dir;
  const Ended ended = host.start_and_wait(request);
  EXPECT_EQ(ended.how, Ended::exited);
  EXPECT_EQ(slurp("args"),
            path("c/BBS/DOORS/kdv") + "\n[Bob;]\n[$(id)]\n[`id`]\n[\"q\"]\n[*]\n[|x]\n[a b]\n[]\n");
  EXPECT_EQ(cwd(), "c/BBS");  // this process stays where it was
}

// A started program may change any directory: the walks the host kept from
// before it are not used after it. Here the program puts a link that leads
// out of every drive where a directory was.
TEST_F(PosixProcesses, DirectoriesAreWalkedAnewAfterAProgramRan) {
  make_dirs("c/BBS/NEWS");
  make_dirs("outside");
  put("c/BBS/NEWS/TODAY.TXT", "today\n");
  put("outside/TODAY.TXT", "outside\n");
  put_script("c/BBS/SWAP", "mv NEWS OLDNEWS && ln -s " + path("outside") + " NEWS\n");
  PosixHost& host = start_in_bbs();
  HostDirectory news;
  ASSERT_TRUE(host.find_directory("NEWS", news));
  Place today;
  ASSERT_TRUE(host.place_as_given(news, "TODAY.TXT", today));
  const Opened before = host.open_read(today);
  ASSERT_NE(before.file, no_file);
  host.close(before.file);
  ASSERT_EQ(run_argv(host, {path("c/BBS/SWAP").c_str()}).how, Ended::exited);
  const Opened after = host.open_read(today);
  EXPECT_EQ(after.file, no_file);
  if (after.file != no_file) host.close(after.file);
}

// A directory listed for a name not found as given is not listed again for
// the names looked for after it, until a program has run; what the run
// itself creates is found at once. Here another process makes KDV.COM
// behind the host's back, which it sees only after a program ran.
TEST_F(PosixProcesses, NamesLearntHoldUntilAProgramRuns) {
  PosixHost& host = start_in_bbs();
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("", dir));
  Place place;
  EXPECT_FALSE(host.find_entry(dir, "kdv.com", EntryKind::file, place));
  put("c/BBS/KDV.COM", "");
  EXPECT_FALSE(host.find_entry(dir, "kdv.com", EntryKind::file, place));
  EXPECT_FALSE(host.find_entry(dir, "KDV.COM", EntryKind::any, place));
  // Made by the run: an appended file, and a replacement under a new name.
  ASSERT_TRUE(host.place_as_given(dir, "New.Log", place));
  const FileHandle log = host.open_append(place).file;
  ASSERT_NE(log, no_file);
  host.close(log);
  ASSERT_TRUE(host.place_as_given(dir, "FRESH.TXT", place));
  const FileHandle fresh = host.open_replacement(place).file;
  ASSERT_NE(fresh, no_file);
  ASSERT_TRUE(host.commit_replacement(fresh));
  for (const char* name : {"NEW.LOG", "fresh.txt"}) {
    EXPECT_TRUE(host.find_entry(dir, name, EntryKind::file, place)) << name;
  }
  ASSERT_TRUE(host.find_entry(dir, "new.log", EntryKind::any, place));
  EXPECT_EQ(std::string(place.name()), "New.Log");
  ASSERT_EQ(run_argv(host, {"/bin/true"}).how, Ended::exited);
  ASSERT_TRUE(host.find_entry(dir, "kdv.com", EntryKind::file, place));
  EXPECT_EQ(std::string(place.name()), "KDV.COM");
}

TEST_F(PosixProcesses, StartReportsHowTheProgramEnded) {
  put_script("c/BBS/THREE", "exit 3\n");
  put_script("c/BBS/KILLED", "kill -TERM $$\nsleep 5\n");
  put("c/BBS/JUNK",
      "\x7f"
      "ELF not really",
      0755);
  PosixHost& host = start_in_bbs();
  Ended e = run_argv(host, {path("c/BBS/THREE").c_str()});
  EXPECT_EQ(e.how, Ended::exited);
  EXPECT_EQ(e.value, 3);
  e = run_argv(host, {path("c/BBS/KILLED").c_str()});
  EXPECT_EQ(e.how, Ended::signalled);
  EXPECT_EQ(e.value, SIGTERM);
  e = run_argv(host, {path("c/BBS/JUNK").c_str()});
  EXPECT_EQ(e.how, Ended::not_started);
  EXPECT_EQ(e.error.kind, HostError::refused);
  EXPECT_EQ(e.error.code, ENOEXEC);
  e = run_argv(host, {path("c/BBS/GONE").c_str()});
  EXPECT_EQ(e.how, Ended::not_started);
  EXPECT_EQ(e.error.kind, HostError::missing);
}

TEST_F(PosixProcesses, GameStartsWithDefaultSignalsWhateverThisProcessIgnores) {
  put_script("c/BBS/GAME", "grep -E '^Sig(Ign|Blk)' /proc/self/status > " + path("status") + "\n");
  PosixHost& host = start_in_bbs();
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ::sigprocmask(SIG_BLOCK, &block, nullptr);
  ASSERT_EQ(run_argv(host, {path("c/BBS/GAME").c_str()}).how, Ended::exited);
  unsigned long long blocked = ~0ull;
  unsigned long long ignored = ~0ull;
  ASSERT_EQ(std::sscanf(slurp("status").c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored),
            2);
  EXPECT_EQ(blocked, 0u);
  // Signals 32 and 33 belong to the C library, which refuses to set them and
  // takes them over in a program that needs them; every other signal is at
  // its default.
  constexpr unsigned long long c_library_signals = 3ull << 31;
  EXPECT_EQ(ignored & ~c_library_signals, 0u) << std::hex << ignored;
}

TEST_F(PosixProcesses, SignalsSentWhileTheGameRunsGoToTheGame) {
  // The game has a process send it to zentu, and records what reaches it.
  start_in_bbs();
  for (const char* name : {"TERM", "HUP", "INT", "QUIT"}) {
    std::string got = path(std::string("got-") + name);
    put_script("c/BBS/GAME",
               std::string("trap 'echo ") + name + " > " + got + "; kill $! 2>/dev/null; exit 0' " +
                   name + "\nkill -" + name +
                   " $PPID\nsleep 10 </dev/null >/dev/null 2>&1 &\nwait $!\necho none > " + got +
                   "\n");
    const std::string game = path("c/BBS/GAME");
    int status =
        in_child([&] { return run_argv(*host_, {game.c_str()}).how == Ended::exited ? 7 : 1; });
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 7) << name;
    EXPECT_EQ(slurp(std::string("got-") + name), std::string(name) + "\n");
  }
}

TEST_F(PosixProcesses, OutputGoesToTheFileGivenAndAppends) {
  put("c/BBS/OUT.LOG", "before\n", 0644);
  put_script("c/BBS/TALK", "echo out\necho err >&2\n");
  PosixHost& host = start_in_bbs();
  const Opened out = host.open_append(here(host, "OUT.LOG"));
  ASSERT_NE(out.file, no_file);
  const std::string program = path("c/BBS/TALK");
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("", dir));
  const char* argv[] = {program.c_str(), nullptr};
  StartRequest request;
  request.argv = argv;
  request.directory = &dir;
  request.output = out.file;
  EXPECT_EQ(host.start_and_wait(request).how, Ended::exited);
  host.close(out.file);
  EXPECT_EQ(slurp("c/BBS/OUT.LOG"), "before\nout\nerr\n");
}

// PATH set for one test and put back after it.
class PathSetting {
 public:
  explicit PathSetting(const std::string& value) {
    if (const char* v = std::getenv("PATH")) saved_ = v, had_ = true;
    ::setenv("PATH", value.c_str(), 1);
  }
  PathSetting() {
    if (const char* v = std::getenv("PATH")) saved_ = v, had_ = true;
    ::unsetenv("PATH");
  }
  ~PathSetting() {
    if (had_)
      ::setenv("PATH", saved_.c_str(), 1);
    else
      ::unsetenv("PATH");
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST_F(PosixProcesses, FindCommandSearchesTheAbsoluteEntriesOfPath) {
  make_dirs("p1");
  make_dirs("p2");
  make_dirs("p3/emu");
  put_script("p1/emu", "exit 0\n", 0644);  // may not be executed
  put_script("p2/emu", "exit 0\n");
  put_script("p3/EMU", "exit 0\n");     // names are not found case-blind
  put_script("c/BBS/emu", "exit 0\n");  // the current directory is never searched
  PosixHost& host = start_in_bbs();
  Place place;
  {
    const PathSetting path_setting("::.:c:" + path("p3") + ":" + path("p1") + ":" + path("p2"));
    ASSERT_TRUE(host.find_command("emu", place));
    EXPECT_EQ(std::string(place.path), path("p2/emu"));
    EXPECT_EQ(place.name(), "emu");
    EXPECT_FALSE(host.find_command("EMU2", place));
    EXPECT_FALSE(host.find_command("", place));
    EXPECT_FALSE(host.find_command("..", place));
  }
  {
    const PathSetting path_setting(".:");
    EXPECT_FALSE(host.find_command("emu", place));
  }
  {
    const PathSetting unset;
    EXPECT_FALSE(host.find_command("emu", place));
    // A word with a separator is an absolute path taken as it is.
    ASSERT_TRUE(host.find_command("/opt/none/emu", place));
    EXPECT_STREQ(place.path, "/opt/none/emu");
    EXPECT_FALSE(host.find_command("bin/emu", place));
    EXPECT_FALSE(host.find_command("./emu", place));
  }
}

TEST_F(PosixProcesses, EnvironmentOfThisProcess) {
  PosixHost& host = start_in_bbs();
  ::setenv("ZENTU_TEST_SETTING", "a b=c", 1);
  EXPECT_STREQ(host.environment("ZENTU_TEST_SETTING"), "a b=c");
  ::setenv("ZENTU_TEST_SETTING", "", 1);
  EXPECT_STREQ(host.environment("ZENTU_TEST_SETTING"), "");
  ::unsetenv("ZENTU_TEST_SETTING");
  EXPECT_EQ(host.environment("ZENTU_TEST_SETTING"), nullptr);
}

}  // namespace
}  // namespace zentu
