/*
 * These tests drive run_zentu from its arguments to its exit code on a fake host, then look at
 * what the host recorded: console text, launches, files, the working directory and the order of
 * disk calls. WholeRun adds a playable game, its data files and a configuration to FakeRun;
 * DurableRun builds on it with six fresh bulletins and old files to replace. A run changes its
 * host's files, so table-driven tests build a new host for each case. Starts outside the usual
 * directory or without a drive set up a FakeHost of their own.
 */
#include "run/run_sequence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/options.hpp"
#include "run/fake_run.hpp"
#include "run/usage_text.hpp"

namespace zentu {
namespace {

// What the console holds before anything else; a run that tells the caller nothing leaves exactly
// this.
const std::string banner = std::string(banner_line) + std::string(banner_notice) + "\n\n";

const char* config =
    "x\r\nBoard\r\nOp\r\nC:\\BBS\\NOTE.TXT\r\nBack.\r\n"
    "C:\\BULL\\R.TXT\r\nC:\\BULL\\R.ANS\r\nC:\\BULL\\I.TXT\r\nC:\\BULL\\I.ANS\r\n"
    "NO\r\nC:\\BULL\\F.ANS\r\n\r\n\r\n";

struct WholeRun : FakeRun {
  WholeRun() {
    host.add_dir("/c/BULL");
    host.add_file("/c/KDV/ZENTU.CFG", config);
    // The age of a source is judged against host.clock: KDV.CFG and WINNERS.KDV are written at
    // that very time and count as fresh, while WINNERS.TOP is 3000 older and counts as stale.
    host.add_file("/c/KDV/KDV.CFG", "1\r\n2\r\n100\r\n", host.clock);
    host.add_file("/c/KDV/WINNERS.KDV", "15\r\nAnn\r\n", host.clock);
    host.add_file("/c/KDV/WINNERS.TOP", "30\r\nBo\r\n", host.clock - 3000);
    host.add_program("/c/KDV/KDV.EXE");
  }
  // Puts the program's name in front as argv[0] and passes no log path, so these runs write no
  // log. The check on open files catches a handle left open on whichever way out the test takes.
  int go(std::vector<const char*> args) {
    args.insert(args.begin(), "zentu");
    const int code = run_zentu(host, static_cast<int>(args.size()), args.data());
    EXPECT_EQ(host.open_files(), 0);
    return code;
  }
};

TEST(RunSequence, WholeRunInTheCommandLineForm) {
  WholeRun f;
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "38400", "1", "60", "John", "Smith"}), 0);
  EXPECT_EQ(f.host.console, banner);
  // An ASSERT, as the next check indexes the first launch.
  ASSERT_EQ(f.host.launches.size(), 1u);
  // The game's DOS path without an extension has become the host path of KDV.EXE; the caller's
  // words follow unchanged.
  EXPECT_EQ(f.host.launches[0].argv, (std::vector<std::string>{"/c/KDV/KDV.EXE", "/C", "38400", "1",
                                                               "60", "John", "Smith"}));
  for (const char* p : {"/c/BULL/R.TXT", "/c/BULL/R.ANS", "/c/BULL/I.TXT", "/c/BULL/I.ANS"})
    EXPECT_TRUE(f.host.has_file(p)) << p;
  EXPECT_FALSE(f.host.has_file("/c/BULL/F.ANS"));  // winners.top is stale
  EXPECT_EQ(f.host.file("/c/BBS/NOTE.TXT"), "Back.\r\n");
  // The run has gone back from the game's directory to the node directory it started in.
  EXPECT_EQ(f.host.working(), "/c/BBS/NODE1");
  EXPECT_EQ(f.host.open_files(), 0);
}

// Without a drop file the path and /C need at least three more words: "a", "b" gives the long
// usage text, "a", "b", "c" starts the game. With a DOOR.SYS the path and /C are enough, further
// words do no harm, and too few words give the short text instead.
TEST(RunSequence, FormSelectionAndUsageTexts) {
  struct Case {
    bool door_sys;
    std::vector<const char*> args;
    int code;
    std::string_view usage;
    std::size_t launches;
  } cases[] = {
      {false, {}, 1, long_usage_text, 0},
      {false, {"C:\\KDV\\KDV"}, 1, long_usage_text, 0},
      {false, {"C:\\KDV\\KDV", "/C", "a", "b"}, 1, long_usage_text, 0},
      {true, {}, 1, short_usage_text, 0},
      {true, {"C:\\KDV\\KDV"}, 1, short_usage_text, 0},
      {true, {"C:\\KDV\\KDV", "/C"}, 0, "", 1},
      {true, {"C:\\KDV\\KDV", "/C", "a", "b"}, 0, "", 1},
      {false, {"C:\\KDV\\KDV", "/C", "a", "b", "c"}, 0, "", 1},
  };
  for (const Case& c : cases) {
    WholeRun f;
    // One line is enough for the file to select the drop-file form, even though the speed and the
    // caller's name are absent.
    if (c.door_sys) f.host.add_file("/c/BBS/NODE1/DOOR.SYS", "COM2:\r\n");
    EXPECT_EQ(f.go(c.args), c.code);
    EXPECT_EQ(f.host.console, banner + std::string(c.usage));
    EXPECT_EQ(f.host.launches.size(), c.launches);
    EXPECT_EQ(f.host.open_files(), 0);
  }
}

// The file's fifth line gives 2400 and the digit of COM2: gives the port, so the tail is "/C",
// "2400", "2". The word "ignored" from the command line is dropped, and the file is found under
// its lower-case name.
TEST(RunSequence, DropFileFormTail) {
  WholeRun f;
  f.host.add_file("/c/BBS/NODE1/door.sys", "COM2:\r\n1\r\n2\r\n3\r\n2400\r\n");
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "ignored"}), 0);
  ASSERT_EQ(f.host.launches.size(), 1u);
  // time, first, last and extra empty: no words of theirs.
  EXPECT_EQ(f.host.launches[0].argv,
            (std::vector<std::string>{"/c/KDV/KDV.EXE", "/C", "2400", "2"}));
}

// The three words after /C satisfy the command-line form, so the run gets past the usage check and
// fails on the bare file name, which has no directory to enter. The missing note shows that the
// outputs were not reached.
TEST(RunSequence, GamePathThatCannotBeEnteredStopsBeforeTheGame) {
  WholeRun f;
  EXPECT_EQ(f.go({"GAME.EXE", "/C", "1", "2", "3"}), 4);
  EXPECT_EQ(f.host.console, banner + "ERROR!  Incorrect path specified in ZENTU.CFG.\n");
  EXPECT_TRUE(f.host.launches.empty());
  EXPECT_FALSE(f.host.has_file("/c/BBS/NOTE.TXT"));
}

TEST(RunSequence, StartThatCannotBeRead) {
  WholeRun f;
  // The command line is complete, so the drive map is what stops the run; its problem is shown to
  // the caller word for word.
  f.host.problem("ZENTU_DRIVES: entry \"x\" is not of the form L=DIR");
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "1", "2", "3"}), 2);
  EXPECT_EQ(f.host.console, banner + "ZENTU_DRIVES: entry \"x\" is not of the form L=DIR\n");
  EXPECT_TRUE(f.host.launches.empty());

  // Here the drive map reports no problem, and the run gets as far as save_location, which has no
  // place to save.
  FakeHost nothing;  // nothing mapped: no current directory
  const char* argv[] = {"zentu", "C:\\KDV\\KDV", "/C", "1", "2", "3"};
  EXPECT_EQ(run_zentu(nothing, 6, argv), 2);
  EXPECT_EQ(nothing.console, banner + "ERROR!  Unable to get current working directory.\n");
}

TEST(RunSequence, MissingConfigurationEndsTheRunQuietly) {
  // FakeRun without WholeRun's files, so there is no ZENTU.CFG. The exit code tells of it while
  // the caller sees only the banner, and the game has been played by then.
  FakeRun g;
  g.host.add_program("/c/KDV/KDV.EXE");
  const char* argv[] = {"zentu", "C:\\KDV\\KDV", "/C", "1", "2", "3"};
  EXPECT_EQ(run_zentu(g.host, 6, argv), 4);
  EXPECT_EQ(g.host.console, banner);
  EXPECT_EQ(g.host.launches.size(), 1u);
  EXPECT_EQ(g.host.working(), "/c/BBS/NODE1");
}

TEST(RunSequence, UntrustedConfigurationIsNotObeyed) {
  // The game has run; nothing zentu.cfg names is written.
  WholeRun f;
  // The file is still there with its usual text; only the host's refusal sets this run apart from
  // the whole run that ends with 0.
  f.host.untrusted.insert("/c/KDV/ZENTU.CFG");
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "38400", "1", "60", "John", "Smith"}), 4);
  EXPECT_EQ(f.host.launches.size(), 1u);
  for (const char* p :
       {"/c/BULL/R.TXT", "/c/BULL/R.ANS", "/c/BULL/I.TXT", "/c/BULL/I.ANS", "/c/BBS/NOTE.TXT"})
    EXPECT_FALSE(f.host.has_file(p)) << p;
  EXPECT_EQ(f.host.working(), "/c/BBS/NODE1");
}

TEST(RunSequence, GameThatDeletesTheStartingDirectory) {
  WholeRun f;
  // The directory goes away while the game runs, after the location was saved and before it is
  // restored. The outputs lie between the two, so the note is written although the run ends with
  // 3.
  f.host.on_launch = [](FakeHost& h) { h.remove_dir("/c/BBS/NODE1"); };
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "1", "2", "3"}), 3);
  EXPECT_EQ(f.host.console, banner + "Unable to restore original Drive & Directory\n");
  EXPECT_EQ(f.host.file("/c/BBS/NOTE.TXT"), "Back.\r\n");
}

TEST(RunSequence, StartOutsideEveryDriveFindsTheDropFileThereAndReturns) {
  FakeHost host;
  // Only /c is mapped, as drive C, so /xtrn/kdv has no DOS path. The game's data files are left
  // out as well: missing sources leave their bulletins unwritten but do not make the run fail.
  host.map(3, "/c");
  host.add_dir("/c/KDV");
  host.add_dir("/xtrn/kdv");
  host.add_program("/c/KDV/KDV.EXE");
  host.add_file("/c/KDV/ZENTU.CFG", config);
  host.add_dir("/c/BULL");
  host.add_dir("/c/BBS");
  host.add_file("/xtrn/kdv/DOOR32.SYS", "2\n0\n38400\nBBS\n1\nKim Park\nkim\n1\n59\n");
  host.start_outside("/xtrn/kdv");
  const char* argv[] = {"zentu", "C:\\KDV\\KDV", "/C"};
  EXPECT_EQ(run_zentu(host, 3, argv), 0);
  EXPECT_EQ(host.console, banner);
  ASSERT_EQ(host.launches.size(), 1u);
  EXPECT_EQ(host.launches[0].argv,
            (std::vector<std::string>{"/c/KDV/KDV.EXE", "/C", "38400", "1", "59", "Kim", "Park"}));
  EXPECT_EQ(host.working(), "/xtrn/kdv");
  // No drive was current at the start, so none may be left current after the game's directory on C
  // was entered.
  EXPECT_EQ(host.current_drive(), 0);
  EXPECT_EQ(host.file("/c/BBS/NOTE.TXT"), "Back.\r\n");
}

TEST(RunSequence, ADoor32HandleThatIsNoSocketIsLoggedAndNotUsed) {
  // The run with a real socket is the control: both log the handle that was read, and only the
  // other one may log the refusal.
  for (const bool socket : {true, false}) {
    FakeHost host;
    host.map(3, "/c");
    host.add_dir("/c/KDV");
    host.add_dir("/c/NODE");
    host.add_program("/c/KDV/KDV.EXE");
    host.add_file("/c/KDV/ZENTU.CFG", config);
    host.add_dir("/c/BULL");
    host.add_dir("/c/BBS");
    host.add_file("/c/NODE/DOOR32.SYS", "2\n77\n38400\nBBS\n1\nKim Park\nkim\n1\n59\n");
    if (!socket) host.not_sockets.insert("77");
    host.start(3, "NODE");
    const char* argv[] = {"zentu", "C:\\KDV\\KDV", "/C"};
    EXPECT_EQ(run_zentu(host, 3, argv, "/c/zentu.log"), 0);
    // The game is started as ever: a socket is never part of its words.
    ASSERT_EQ(host.launches.size(), 1u);
    const std::string log = host.file("/c/zentu.log");
    EXPECT_NE(log.find(" socket \"77\""), std::string::npos) << log;
    const std::string refusal =
        "caller: socket 77 of DOOR32.SYS line 2 is not used, it is no socket of this process: ";
    // Compared with !socket, so the check fails both when the refusal is absent for a bad handle
    // and when it appears for a good one.
    EXPECT_EQ(log.find(refusal) != std::string::npos, !socket) << log;
  }
}

TEST(RunSequence, DropFileOptionAndWhichFileIsRead) {
  const std::string door_sys = "COM1:\r\n1\r\n2\r\n3\r\n2400\r\n";
  const std::string door32 = "0\n0\n9600\nBBS\n1\nKim Park\nkim\n1\n59\n";
  // DOOR.SYS wins where both kinds lie in one directory. An option that names a directory finds
  // the file in any case, with or without a slash at the end, while one that names a file must
  // match exactly. caller.dat has neither kind's name and is still read as DOOR.SYS. In the last
  // case the named directory is empty, and the DOOR.SYS in the starting directory is not used in
  // its place.
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    const char* option;
    std::vector<std::string> words;  // after the path; empty: the long usage
  } cases[] = {
      {{{"/c/BBS/NODE1/door32.sys", door32}}, nullptr, {"/C", "9600", "0", "59", "Kim", "Park"}},
      {{{"/c/BBS/NODE1/DOOR.SYS", door_sys}, {"/c/BBS/NODE1/DOOR32.SYS", door32}},
       nullptr,
       {"/C", "2400", "1"}},
      {{{"/node/Door.Sys", door_sys}}, "--drop-file=/node", {"/C", "2400", "1"}},
      {{{"/node/DOOR32.SYS", door32}},
       "--drop-file=/node/",
       {"/C", "9600", "0", "59", "Kim", "Park"}},
      {{{"/node/caller.dat", door_sys}}, "--drop-file=/node/caller.dat", {"/C", "2400", "1"}},
      {{{"/node/DOOR.SYS", door_sys}}, "--drop-file=/node/door.sys", {}},  // named exactly
      {{{"/c/BBS/NODE1/DOOR.SYS", door_sys}}, "--drop-file=/node", {}},
  };
  for (const Case& c : cases) {
    WholeRun f;
    // Made for each case, as the last one needs a directory that exists but holds no drop file.
    f.host.add_dir("/node");
    for (const auto& [path, bytes] : c.files) f.host.add_file(path, bytes);
    std::vector<const char*> args;
    if (c.option) args.push_back(c.option);
    args.push_back("C:\\KDV\\KDV");
    args.push_back("/C");
    const int code = f.go(args);
    if (c.words.empty()) {
      EXPECT_EQ(code, 1) << c.option;
      EXPECT_EQ(f.host.console, banner + std::string(long_usage_text));
      EXPECT_TRUE(f.host.launches.empty());
      continue;
    }
    EXPECT_EQ(code, 0);
    ASSERT_EQ(f.host.launches.size(), 1u);
    // Leaves out the program's path, which is the same in each case.
    std::vector<std::string> words(f.host.launches[0].argv.begin() + 1,
                                   f.host.launches[0].argv.end());
    EXPECT_EQ(words, c.words) << (c.option ? c.option : "");
  }
}

// All six bulletins fresh, five in C:\BULL and one beside the note.
struct DurableRun : WholeRun {
  DurableRun() {
    host.add_dir("/c/BBS");
    // Replaces the configuration WholeRun wrote. F.ANS goes to C:\BBS, so that two directories
    // need a sync and one of them can be made to fail alone.
    host.add_file("/c/KDV/ZENTU.CFG",
                  "x\r\nBoard\r\nOp\r\nC:\\BBS\\NOTE.TXT\r\nBack.\r\n"
                  "C:\\BULL\\R.TXT\r\nC:\\BULL\\R.ANS\r\nC:\\BULL\\I.TXT\r\n"
                  "C:\\BULL\\I.ANS\r\nC:\\BULL\\F.TXT\r\nC:\\BBS\\F.ANS\r\n\r\n\r\n");
    // Written again with the current time, because WholeRun's copy is stale and would leave both F
    // bulletins unwritten.
    host.add_file("/c/KDV/WINNERS.TOP", "30\r\nBo\r\n", host.clock);
    // Old contents let a test tell a bulletin that was replaced from one that kept its file.
    for (const char* p : {"/c/BULL/R.TXT", "/c/BULL/R.ANS", "/c/BULL/I.TXT", "/c/BULL/I.ANS",
                          "/c/BULL/F.TXT", "/c/BBS/F.ANS"})
      host.add_file(p, "old");
    host.add_file("/c/BBS/NOTE.TXT", "Earlier.\r\n");
  }
  int go_logged() {
    const char* argv[] = {"zentu", "C:\\KDV\\KDV", "/C", "38400", "1", "60", "John", "Smith"};
    const int code = run_zentu(host, 8, argv, "/c/zentu.log");
    EXPECT_EQ(host.open_files(), 0);
    return code;
  }
  // The log's line that holds text, or "" when none does.
  std::string log_line_with(const std::string& text) const {
    // The line is cut from after the newline before the match to the newline behind it. A match in
    // the first line has no newline before it and starts at 0; a last line without a newline runs
    // to the end, as substr cuts the length down.
    const std::string& log = host.file("/c/zentu.log");
    const std::size_t at = log.find(text);
    if (at == std::string::npos) return "";
    const std::size_t begin = log.rfind('\n', at);
    return log.substr(begin == std::string::npos ? 0 : begin + 1,
                      log.find('\n', at) - (begin == std::string::npos ? 0 : begin + 1));
  }
};

// The whole list is compared, so a call that is extra, absent or out of order fails. The
// information bulletins come from two writers and finish one after the other; a standings job has
// both of its files going to the disk before it syncs the first. C:\BULL takes five bulletins but
// is synced once.
TEST(RunSequence, EachBulletinIsOnTheDiskBeforeItTakesItsNameAndItsDirectoryBeforeTheNote) {
  DurableRun f;
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "38400", "1", "60", "John", "Smith"}), 0);
  // A source's bulletins: each finished one starts going to the disk, then
  // each is synced and takes its name; every directory once, then the note.
  EXPECT_EQ(f.host.disk_calls,
            (std::vector<std::string>{
                "writeback /c/BULL/I.ANS", "sync /c/BULL/I.ANS",      "commit /c/BULL/I.ANS",
                "writeback /c/BULL/I.TXT", "sync /c/BULL/I.TXT",      "commit /c/BULL/I.TXT",
                "writeback /c/BULL/R.ANS", "writeback /c/BULL/R.TXT", "sync /c/BULL/R.ANS",
                "commit /c/BULL/R.ANS",    "sync /c/BULL/R.TXT",      "commit /c/BULL/R.TXT",
                "writeback /c/BBS/F.ANS",  "writeback /c/BULL/F.TXT", "sync /c/BBS/F.ANS",
                "commit /c/BBS/F.ANS",     "sync /c/BULL/F.TXT",      "commit /c/BULL/F.TXT",
                "sync directory /c/BULL",  "sync directory /c/BBS",   "append /c/BBS/NOTE.TXT",
                "sync /c/BBS/NOTE.TXT",
            }));
  EXPECT_EQ(f.host.file("/c/BBS/NOTE.TXT"), "Earlier.\r\nBack.\r\n");
}

TEST(RunSequence, BulletinsPutInPlaceBeforeAStopAreSynced) {
  DurableRun f;
  f.host.read_only_dirs.insert("/c/BBS");  // F.ANS cannot be opened: the run stops there
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "38400", "1", "60", "John", "Smith"}), 4);
  const std::vector<std::string>& calls = f.host.disk_calls;
  ASSERT_GE(calls.size(), 1u);
  // The last call being this sync also shows that the note was not opened after the stop.
  EXPECT_EQ(calls.back(), "sync directory /c/BULL");
  // Four bulletins were put in place there before the stop, yet one sync serves them all.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "sync directory /c/BULL"), 1);
  EXPECT_NE(f.host.file("/c/BULL/R.TXT"), "old");
  EXPECT_EQ(f.host.file("/c/BBS/F.ANS"), "old");
  EXPECT_EQ(f.host.file("/c/BBS/NOTE.TXT"), "Earlier.\r\n");
}

TEST(RunSequence, AFailedSyncKeepsThatBulletinsOldFileAndTheRunGoesOn) {
  // The three places a sync can fail: a bulletin before it takes its name, a directory after its
  // bulletins have theirs, and the note. Only the first leaves an old file, since the commit is
  // not made once the sync has failed.
  struct Case {
    const char* failing;  // a file or directory whose sync fails
    const char* logged;   // the failed output's path in the log
    const char* kept;     // a bulletin that keeps its old file, or nullptr
  } cases[] = {
      {"/c/BULL/R.ANS", "/c/BULL/R.ANS", "/c/BULL/R.ANS"},
      // Its bulletins have their new names, which a power cut may undo.
      {"/c/BBS", "/c/BBS/F.ANS", nullptr},
      {"/c/BBS/NOTE.TXT", "/c/BBS/NOTE.TXT", nullptr},
  };
  for (const Case& c : cases) {
    DurableRun f;
    f.host.failing_syncs.insert(c.failing);
    EXPECT_EQ(f.go_logged(), 4) << c.failing;  // a failed sync is a failure
    // The colon and space after the path pick the output's own line, where its result follows.
    const std::string line = f.log_line_with(std::string(c.logged) + ": ");
    EXPECT_NE(line.find("failed"), std::string::npos) << c.failing << ": " << line;
    EXPECT_NE(line.find("other (5)"), std::string::npos) << c.failing << ": " << line;
    for (const char* p : {"/c/BULL/R.TXT", "/c/BULL/R.ANS", "/c/BULL/I.TXT", "/c/BULL/I.ANS",
                          "/c/BULL/F.TXT", "/c/BBS/F.ANS"}) {
      const bool old = c.kept != nullptr && std::string(p) == c.kept;
      // Both sides are truth values: the kept bulletin must still be "old", and the other five
      // must not be.
      EXPECT_EQ(f.host.file(p) == "old", old) << c.failing << ": " << p;
    }
    // The note is appended in all three cases; when its own sync fails, its text is in the file
    // all the same.
    EXPECT_EQ(f.host.file("/c/BBS/NOTE.TXT"), "Earlier.\r\nBack.\r\n") << c.failing;
  }
}

TEST(RunSequence, OptionsAnsweredBeforeAnyRun) {
  // --help leaves out the long usage text up to its first blank line and adds the option and
  // setting lines behind the rest.
  std::string help_rest = std::string(long_usage_text.substr(long_usage_text.find("\n\n") + 2));
  for (const OptionHelp& h : option_help) help_rest += h.line;
  // Then one line for each environment variable the program reads.
  const char* const settings[] = {
      "ZENTU_DRIVES=", "ZENTU_LOG=",          "ZENTU_RUNNER=",      "ZENTU_RUNNER_LOG=",
      "ZENTU_LINGER=", "ZENTU_SERIAL_CRNUL=", "ZENTU_DOOR32_NAME=", "ZENTU_WEB="};
  // A setting added to setting_help fails here until its name is in the list above, which also
  // fixes the order of the lines.
  ASSERT_EQ(std::size(setting_help), std::size(settings));
  for (std::size_t i = 0; i < std::size(settings); ++i) {
    EXPECT_EQ(setting_help[i].line.find(settings[i]), 0u) << settings[i];
    help_rest += setting_help[i].line;
  }
  struct Case {
    // --version and the bad options come with a path and /C, so a run that went on past them would
    // show. The bad options get the short usage text although no drop file is there, where too few
    // words would give the long one.
    std::vector<const char*> args;
    int code;
    std::string text;
  } cases[] = {
      {{"--version", "C:\\KDV\\KDV", "/C"}, 0, "zentu 2.03\n"},
      {{"--help"}, 0, help_rest},
      {{"--bogus", "C:\\KDV\\KDV", "/C"},
       1,
       "Unknown option: --bogus\n" + std::string(short_usage_text)},
      {{"--drop-file=", "C:\\KDV\\KDV", "/C"},
       1,
       "Option --drop-file= needs a path: --drop-file=PATH\n" + std::string(short_usage_text)},
  };
  for (const Case& c : cases) {
    WholeRun f;
    EXPECT_EQ(f.go(c.args), c.code);
    EXPECT_EQ(f.host.console, banner + c.text);
    EXPECT_TRUE(f.host.launches.empty());
    // The configuration is in place, so a note here would mean that the run went on to its
    // outputs.
    EXPECT_FALSE(f.host.has_file("/c/BBS/NOTE.TXT"));
  }
}

}  // namespace
}  // namespace zentu
