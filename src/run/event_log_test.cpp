/*
 * Checks the log at three levels: the time text turned into numbers, EventLog by itself on a fake
 * host, and the exact lines that whole runs leave behind. For the last, LoggedRun prepares a host,
 * go() calls run_zentu with a fixed log path, and texts() reads the file back without its stamps.
 * The RunLog tests then compare those lines by position, so a new, dropped or moved event shifts
 * the offsets they count from. Host state such as refusals, file ages and environment values must
 * be set before go(), since the run happens inside that call.
 */
#include "run/event_log.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "run/fake_run.hpp"
#include "run/run_sequence.hpp"

namespace zentu {
namespace {

// January is found at offset 0 of the month names, so a month of 1 here shows that an offset of
// zero is not taken for "not found".
TEST(LocalTimeOf, TheHostsTextAsNumbers) {
  const char good[local_time_size] = "Tue Dec 22 05:08:45 2026";
  const LocalTime t = local_time_of(good);
  EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
            (std::vector<int>{2026, 12, 22, 5, 8, 45}));
  const char january[local_time_size] = "Mon Jan 05 23:59:59 1999";
  EXPECT_EQ(local_time_of(january).month, 1);
  EXPECT_EQ(local_time_of(january).year, 1999);
  // The texts fail in different places: Dex and ecD are no month names, 2x has a letter where a
  // digit belongs, 05-08 lacks the colon at offset 13, and the empty text has the wrong length.
  for (const char* bad : {"Tue Dex 22 05:08:45 2026", "Tue Dec 2x 05:08:45 2026",
                          "Tue Dec 22 05-08:45 2026", "", "Tue ecD 22 05:08:45 2026"}) {
    char text[local_time_size] = {};
    // The array starts as zeros and the copy stops one short of its end, so the text stays
    // terminated, as local_time_of needs it to be.
    for (std::size_t i = 0; bad[i] && i + 1 < sizeof text; ++i) text[i] = bad[i];
    const LocalTime z = local_time_of(text);
    // Numbers below zero are turned down by the parser, so the parts cannot cancel out and a sum
    // of 0 means that each of them is 0.
    EXPECT_EQ(z.year + z.month + z.day + z.hour + z.minute + z.second, 0) << bad;
  }
}

// The null and the empty path are turned away at once; the others name a file in a missing
// directory, a directory, and a directory with a trailing slash. After each, begin() gives
// nullptr, which a caller has to test before adding text. The checks at the end show that the
// attempts left no handle open and created no file.
TEST(EventLog, OffWithoutAPathOrWhereItCannotBeOpened) {
  FakeRun f;
  EventLog log;
  for (const char* path :
       {static_cast<const char*>(nullptr), "", "/none/zentu.log", "/c/KDV", "/c/KDV/"}) {
    log.open(f.host, path);
    EXPECT_FALSE(log.on()) << (path ? path : "null");
    EXPECT_EQ(log.begin(), nullptr);
    log.write();  // nothing to write to, nothing happens
  }
  EXPECT_EQ(f.host.open_files(), 0);
  EXPECT_TRUE(f.host.created_as.empty());
}

TEST(EventLog, StampedLinesAppendedToTheFileCreatedAsALog) {
  FakeRun f;
  // 1,000,000,059 seconds are 6459 past a midnight: 1 hour, 47 minutes and 39 seconds.
  f.host.clock = 1'000'000'000 + 59;  // the fake's local time of day: 01:47:39
  f.host.add_file("/c/KDV/zentu.log", "earlier\n");
  EventLog log;
  log.open(f.host, "/c/KDV/zentu.log");
  ASSERT_TRUE(log.on());
  // The newline has to come out as \x0a, or one event would take two lines of the file; the
  // backslash is written as it is, not doubled.
  log.begin()->text("first ").quoted("a\nb\\");
  log.write();
  // Nothing of the first line may show up in this one, though both are built in the same LogLine.
  log.begin()->number(-7);
  log.write();
  log.close();
  EXPECT_EQ(f.host.file("/c/KDV/zentu.log"),
            "earlier\n"
            "2026-01-05 01:47:39 zentu[4242] first \"a\\x0ab\\\"\n"
            "2026-01-05 01:47:39 zentu[4242] -7\n");
  EXPECT_EQ(f.host.open_files(), 0);

  // A relative path is taken from the host's working directory; a new file
  // is made as a log (0644 less the umask on POSIX).
  log.open(f.host, "new.log");
  ASSERT_TRUE(log.on());
  log.close();
  EXPECT_EQ(f.host.created_as.at("/c/BBS/NODE1/new.log"), "log");
}

TEST(EventLog, AFailedWriteChangesNothing) {
  FakeRun f;
  EventLog log;
  log.open(f.host, "/c/KDV/zentu.log");
  // Set after open(), so that the file exists and just the append fails. The log stays on
  // afterwards, which means a later event is tried again, and the console gets no message about
  // the loss.
  f.host.fail_writes = true;
  log.begin()->text("lost");
  log.write();
  EXPECT_TRUE(log.on());
  EXPECT_EQ(f.host.file("/c/KDV/zentu.log"), "");
  EXPECT_EQ(f.host.console, "");
}

// A whole run's log over the fake host.
struct LoggedRun : FakeRun {
  // The directory /log has to exist, as a log in a missing directory stays off and texts() would
  // then be empty. KDV.EXE is what the extensionless C:\KDV\KDV of the tests leads to unless a
  // test adds a KDV.COM, which is tried earlier.
  LoggedRun() {
    host.add_dir("/c/BULL");
    host.add_dir("/c/BBS/TEXT");
    host.add_dir("/log");
    host.add_program("/c/KDV/KDV.EXE");
  }
  void board() {
    host.add_file("/c/KDV/ZENTU.CFG",
                  "x\r\nBoard\r\nOp\r\nC:\\BBS\\NOTE.TXT\r\nBack.\r\n"
                  "C:\\BULL\\R.TXT\r\nC:\\BULL\\R.ANS\r\nC:\\BULL\\I.TXT\r\nNO\r\n"
                  "C:\\BULL\\F.TXT\r\nC:\\BULL\\F.ANS\r\n\r\n\r\n");
    // The file times decide which bulletins are due: at 0 and 10 seconds of age info and ranks are
    // written, while at 3000 seconds winners.top is too old and both fame bulletins are passed
    // over.
    host.add_file("/c/KDV/KDV.CFG", "1\r\n2\r\n100\r\n", host.clock);
    host.add_file("/c/KDV/WINNERS.KDV", "15\r\nAnn\r\n", host.clock - 10);
    host.add_file("/c/KDV/WINNERS.TOP", "30\r\nBo\r\n", host.clock - 3000);
  }
  // Takes the arguments by value because the program name is put in front of them. The log counts
  // without that name: eight words passed here are logged as "8 arguments". The log path goes in
  // as a parameter, not through the environment.
  int go(std::vector<const char*> args) {
    args.insert(args.begin(), "zentu");
    return run_zentu(host, static_cast<int>(args.size()), args.data(), "/log/zentu.log");
  }
  // The log's texts without their stamps.
  std::vector<std::string> texts() const {
    // A missing log gives an empty list rather than a failure, so a test that indexes into the
    // result depends on the run having logged.
    std::vector<std::string> out;
    if (!host.has_file("/log/zentu.log")) return out;
    std::istringstream in(host.file("/log/zentu.log"));
    // Fits the clock the fake host starts with, 6400 seconds past midnight being 01:46:40; a test
    // that moves the clock would fail on each line here.
    const std::string stamp = "2026-01-05 01:46:40 zentu[4242] ";
    for (std::string line; std::getline(in, line);) {
      EXPECT_EQ(line.substr(0, stamp.size()), stamp);
      out.push_back(line.substr(stamp.size()));
    }
    return out;
  }
};

// Pins the order of a full run: the game is started and ends before zentu.cfg is read, then come
// the bulletins, the note and the exit code. The newline inside the first name is escaped both in
// the caller's line and in the game's, so the list still has one entry per event.
TEST(RunLog, EveryEventOfARunInItsOrder) {
  LoggedRun f;
  f.board();
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "38400", "1", "60", "Ann\nLee", "Lee", "*M"}), 0);
  // Taken from the files after the run, so the logged byte counts are held against what was really
  // written and the test need not change with the bulletins' wording.
  const std::size_t r_txt = f.host.file("/c/BULL/R.TXT").size();
  const std::size_t r_ans = f.host.file("/c/BULL/R.ANS").size();
  const std::size_t i_txt = f.host.file("/c/BULL/I.TXT").size();
  EXPECT_EQ(f.texts(),
            (std::vector<std::string>{
                "start: zentu 2.03 in /c/BBS/NODE1",
                "form: command line, 8 arguments",
                "caller: path \"C:\\KDV\\KDV\" option \"/C\" baud \"38400\" port "
                "\"1\" time \"60\" first \"Ann\\x0aLee\" last \"Lee\" extra \"*M\"",
                "game: started /c/KDV/KDV.EXE with arguments \"/C\" \"38400\" \"1\" "
                "\"60\" \"Ann\\x0aLee\" \"Lee\" \"*M\"",
                "game: ended with exit status 0 after 0 seconds",
                "zentu.cfg: read /c/KDV/ZENTU.CFG",
                "bulletin info-ansi: switched off by zentu.cfg line 9",
                "bulletin info-plain: written /c/BULL/I.TXT, " + std::to_string(i_txt) + " bytes",
                "bulletin ranks-plain: written /c/BULL/R.TXT, " + std::to_string(r_txt) + " bytes",
                "bulletin ranks-ansi: written /c/BULL/R.ANS, " + std::to_string(r_ans) + " bytes",
                "bulletin fame-plain: not fresh, winners.top is 3000 seconds old",
                "bulletin fame-ansi: not fresh, winners.top is 3000 seconds old",
                "note: appended to /c/BBS/NOTE.TXT, 7 bytes",
                "exit: code 0",
            }));
}

TEST(RunLog, WhyNothingStartedAndWhereTheRunStopped) {
  // A game named without an extension is tried as .com, .exe and then as it stands; one with an
  // extension has a single candidate. Missing candidates are listed here because nothing started;
  // the full run above has no line for its missing KDV.COM.
  struct Case {
    const char* game;
    std::vector<std::string> lines;  // from the game's lines on
  } cases[] = {
      {"C:\\KDV\\GONE",
       {"game: candidate /c/KDV/GONE.com passed over: missing",
        "game: candidate /c/KDV/GONE.exe passed over: missing",
        "game: candidate /c/KDV/GONE passed over: missing",
        "game: not started, no candidate of \"C:\\KDV\\GONE\" could be started"}},
      {"C:\\KDV\\DATA.EXE",
       {"game: candidate /c/KDV/DATA.EXE passed over: may not be executed",
        "game: not started, no candidate of \"C:\\KDV\\DATA.EXE\" could be started"}},
      {"C:\\KDV\\BAD.EXE",
       {"game: candidate /c/KDV/BAD.EXE passed over: refused by the system: refused (0)",
        "game: not started, no candidate of \"C:\\KDV\\BAD.EXE\" could be started"}},
  };
  for (const Case& c : cases) {
    LoggedRun f;
    // Added as a plain file, not as a program, which is what makes it "may not be executed".
    // BAD.EXE is a program, but the host refuses to start it, so the two fail for different
    // reasons.
    f.host.add_file("/c/KDV/DATA.EXE", "");
    f.host.add_program("/c/KDV/BAD.EXE");
    f.host.refused.insert("/c/KDV/BAD.EXE");
    EXPECT_EQ(f.go({c.game, "/C", "38400", "1", "60"}), 4);
    std::vector<std::string> want = c.lines;
    want.push_back("zentu.cfg: missing in /c/KDV");
    want.push_back("exit: code 4");
    const std::vector<std::string> got = f.texts();
    // The first three entries are the start, form and caller lines, which are the same kind in
    // each case. This must stop the test when they are absent, as the iterator begin() + 3 below
    // would otherwise pass the end.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(got.begin() + 3, got.end()), want) << c.game;
  }

  // A bulletin that cannot be opened stops the run: no line for the rest.
  LoggedRun f;
  f.board();
  // At 5000 seconds the info bulletin is no longer due and is passed over without touching its
  // directory. So the plain ranks bulletin is the first to meet the read-only /c/BULL and the one
  // that stops the run.
  f.host.add_file("/c/KDV/KDV.CFG", "1\r\n", f.host.clock - 5000);
  f.host.read_only_dirs.insert("/c/BULL");
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "38400", "1", "60"}), 4);
  const std::vector<std::string> got = f.texts();
  // Six lines come before the compared ones: start, form, caller, the game's start and end, and
  // the reading of zentu.cfg. With the five listed below that makes 11, which proves that the ANSI
  // ranks and the fame bulletins left no line.
  ASSERT_EQ(got.size(), 11u);
  EXPECT_EQ(
      std::vector<std::string>(got.begin() + 6, got.end()),
      (std::vector<std::string>{
          "bulletin info-ansi: switched off by zentu.cfg line 9",
          "bulletin info-plain: not fresh, kdv.cfg is 5000 seconds old",
          "bulletin ranks-plain: failed, zentu.cfg line 6, directory /c/BULL may not be written: "
          "denied (13)",
          "note: not appended, the run stopped at bulletin ranks-plain", "exit: code 4"}));
  EXPECT_FALSE(f.host.has_file("/c/BBS/NOTE.TXT"));
}

// Feeds made-up relay reports to the fake host and checks how they are worded. In a RelayRefusal
// the first value is the port and the third goes with the reason: 65534 is shown as a uid, 4242 as
// a PID. The fourth is a system error, shown as "other (13)" where /proc could not tell.
TEST(RunLog, TheSerialBridge) {
  // A relay with every kind of line: refusals beyond those kept, one of
  // another account and one /proc could not tell, and a runner that needed
  // SIGKILL after a hang-up.
  const std::vector<RelayRefusal> refusals = {{41000, PeerRefusal::other_user, 65534, 0},
                                              {41001, PeerRefusal::holder_unknown, 0, 13},
                                              {41002, PeerRefusal::not_the_runners, 0, 0},
                                              {41003, PeerRefusal::closed, 0, 0}};
  RelayReport relay;
  // The total of 6 is made of the four refusals listed above and the two that a case passes as
  // more; keep the three in step when changing one.
  relay.refused = 6;
  relay.accepted = true;
  relay.accepted_port = 41009;
  relay.to_game = 12;
  relay.to_caller = 3456;
  relay.end = RelayEnd::hang_up;
  // Leads to the line about SIGTERM and then SIGKILL, which is separate from the line that tells
  // how the relay ended.
  relay.runner_stop = RunnerStop::killed;
  relay.raw_terminal = true;
  // Windows: refusals by the TCP table and the job, no job for the runner,
  // a closed socket and a runner ended by its handle; a closed console.
  const std::vector<RelayRefusal> windows_refusals = {{41000, PeerRefusal::not_in_job, 4242, 0},
                                                      {41001, PeerRefusal::no_owner, 0, 0}};
  RelayReport windows;
  windows.refused = 2;
  windows.accepted = true;
  windows.accepted_port = 41009;
  windows.end = RelayEnd::socket_closed;
  windows.runner_stop = RunnerStop::process_ended;
  // Adds a line of its own with job_error in it, ahead of the line on how the runner was stopped.
  windows.no_job = true;
  windows.job_error = 5;
  // (The job ended at once is told with the relay's end, not as a runner
  // stopped after its grace.)
  RelayReport closed;
  // The rest keeps its defaults: nothing was accepted, so the log says that the runner made no
  // connection, and the byte counts are 0.
  closed.end = RelayEnd::console_closed;
  struct Case {
    RelayReport relay;
    std::vector<RelayRefusal> refusals;
    std::size_t more;
    // Left empty, the bridge opens. With an error set, as in the last case, the game is not
    // started, and a single line takes the place of the runner's and the relay's lines.
    HostError bridge_error;
    std::vector<std::string> lines;  // the game's lines after the candidate's
  } cases[] = {
      {relay,
       refusals,
       2,
       {},
       {"game: started runner /usr/bin/emu with arguments \"-conf\" "
        "\"/proc/self/fd/7\" \"40123\"",
        "game: serial bridge on 127.0.0.1 port 40123, configuration "
        "/proc/self/fd/7",
        "game: serial connection from port 41000 refused: its socket belongs to another account "
        "(uid 65534)",
        "game: serial connection from port 41001 refused: /proc cannot tell who holds it (a "
        "process of the runner's hides its descriptors): other (13)",
        "game: serial connection from port 41002 refused: neither the runner nor a child of it "
        "holds it",
        "game: serial connection from port 41003 refused: its other end is closed already",
        "game: 2 more serial connections refused",
        "game: serial connection from port 41009 accepted: the runner's",
        "game: serial relay ended, the caller hung up (SIGHUP): 12 bytes to the game, 3456 bytes "
        "to the caller, the terminal in raw mode and restored",
        "game: the runner did not end within 5 s of the hang-up: SIGTERM sent, then SIGKILL 5 s "
        "later",
        "game: ended with exit status 0 after 0 seconds"}},
      {RelayReport{},
       {},
       0,
       {},
       {"game: started runner /usr/bin/emu with arguments \"-conf\" "
        "\"/proc/self/fd/7\" \"40123\"",
        "game: serial bridge on 127.0.0.1 port 40123, configuration "
        "/proc/self/fd/7",
        "game: serial bridge: the runner made no connection",
        "game: serial relay ended, the runner ended: 0 bytes to the game, 0 bytes to the caller",
        "game: ended with exit status 0 after 0 seconds"}},
      {windows,
       windows_refusals,
       0,
       {},
       {"game: started runner /usr/bin/emu with arguments \"-conf\" "
        "\"/proc/self/fd/7\" \"40123\"",
        "game: serial bridge on 127.0.0.1 port 40123, configuration "
        "/proc/self/fd/7",
        "game: serial connection from port 41000 refused: its process is not in the runner's job "
        "(PID 4242)",
        "game: serial connection from port 41001 refused: the system's TCP table names no "
        "process for it (PID 0)",
        "game: serial connection from port 41009 accepted: the runner's",
        "game: serial relay ended, the caller hung up (the socket closed): 0 bytes to the game, 0 "
        "bytes to the caller",
        "game: the runner could not be put in a job of its own: other (5); only the runner is "
        "ended by its process handle",
        "game: the runner did not end within 5 s of the hang-up: it was ended by its process "
        "handle",
        "game: ended with exit status 0 after 0 seconds"}},
      {closed,
       {},
       0,
       {},
       {"game: started runner /usr/bin/emu with arguments \"-conf\" "
        "\"/proc/self/fd/7\" \"40123\"",
        "game: serial bridge on 127.0.0.1 port 40123, configuration "
        "/proc/self/fd/7",
        "game: serial bridge: the runner made no connection",
        "game: serial relay ended, the console closed: 0 bytes to the game, 0 bytes to the caller",
        "game: the console closed: the runner's job ended at once",
        "game: ended with exit status 0 after 0 seconds"}},
      {RelayReport{},
       {},
       0,
       {HostError::other, 98},
       {"game: not started, the serial bridge cannot be opened: other (98)"}},
  };
  for (const Case& c : cases) {
    LoggedRun f;
    // KDV.COM is tried before the KDV.EXE of LoggedRun, so the run takes the DOS route through
    // ZENTU_RUNNER instead of starting the game directly.
    f.host.add_program("/c/KDV/KDV.COM", "\xb4\x4c\xcd\x21");
    f.host.add_program("/usr/bin/emu");
    f.host.environment_values["PATH"] = "/usr/bin";
    f.host.environment_values["ZENTU_RUNNER"] = "emu -conf {serial} {port}";
    f.host.relay = c.relay;
    f.host.relay_refusals = c.refusals;
    f.host.relay_more_refused = c.more;
    f.host.bridge_error = c.bridge_error;
    EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "38400", "1", "60"}), 4);  // no zentu.cfg here
    const std::vector<std::string> got = f.texts();
    // Four lines come before the compared ones: start, form, caller and the candidate. More may
    // follow, such as the missing zentu.cfg and the exit code, hence "at least".
    ASSERT_GE(got.size(), 4 + c.lines.size());
    EXPECT_EQ(got[3],
              "game: candidate /c/KDV/KDV.COM: DOS program (.com memory image), through "
              "ZENTU_RUNNER");
    EXPECT_EQ(std::vector<std::string>(got.begin() + 4,
                                       got.begin() + 4 + static_cast<long>(c.lines.size())),
              c.lines);
    // The relay's lines, from its loop, never wait for the log's lock; the
    // others may, briefly.
    ASSERT_EQ(f.host.log_waits.size(), got.size());
    // Entry i of log_waits belongs to line i of the log, which holds because each line is one
    // append. The tests with rfind at 0 look for a prefix; "more serial connections" needs find,
    // since a number stands before it. The line "serial bridge on" is left out on purpose: it is
    // expected to wait briefly.
    for (std::size_t i = 0; i < got.size(); ++i) {
      const bool relays = got[i].rfind("game: serial connection", 0) == 0 ||
                          got[i].find("more serial connections") != std::string::npos ||
                          got[i].rfind("game: serial relay", 0) == 0 ||
                          got[i].rfind("game: serial bridge: the runner made", 0) == 0 ||
                          got[i].rfind("game: the runner did not end", 0) == 0 ||
                          got[i].rfind("game: the runner could not be put", 0) == 0 ||
                          got[i].rfind("game: the console closed", 0) == 0;
      EXPECT_EQ(f.host.log_waits[i], relays ? LogWait::never : LogWait::briefly) << got[i];
    }
  }
}

// Covers a runner that starts, a template that cannot be split, a runner not found on PATH, a
// runner log that cannot be opened, and no runner at all. The exit code is 4 in each case, so it
// is the lines that tell them apart.
TEST(RunLog, TheRunnerOfADosGame) {
  struct Case {
    const char* runner;              // ZENTU_RUNNER; nullptr unset
    const char* log;                 // ZENTU_RUNNER_LOG
    std::vector<std::string> lines;  // the game's lines
  } cases[] = {
      {"emu {program}",
       nullptr,
       {"game: candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "game: started runner /usr/bin/emu with arguments \"KDV.COM\"",
        "game: ended with exit status 0 after 0 seconds"}},
      {"emu \"{program}",
       nullptr,
       {"game: candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "game: not started, ZENTU_RUNNER: the runner template has a double quote without its "
        "closing one"}},
      {"dosbox {program}",
       nullptr,
       {"game: candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "game: not started, the runner \"dosbox\" is no absolute path and is not found on PATH"}},
      {"emu {program}",
       "/c/KDV",
       {"game: candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "game: runner /usr/bin/emu with arguments \"KDV.COM\", not started: ZENTU_RUNNER_LOG "
        "cannot be opened: not a file (0)"}},
      {nullptr,
       nullptr,
       {"game: candidate /c/KDV/KDV.COM passed over: refused by the system: refused (0)",
        "game: started /c/KDV/KDV.EXE with arguments \"/C\" \"38400\" \"1\" \"60\"",
        "game: ended with exit status 0 after 0 seconds"}},
  };
  for (const Case& c : cases) {
    LoggedRun f;
    f.host.add_program("/c/KDV/KDV.COM", "\xb4\x4c\xcd\x21");
    // Matters just for the case without a runner: KDV.COM is then started directly, is refused,
    // and KDV.EXE gets its turn. With a runner set, the host is asked to start the emulator
    // instead.
    f.host.refused.insert("/c/KDV/KDV.COM");  // by the kernel, when started directly
    f.host.add_program("/usr/bin/emu");
    f.host.environment_values["PATH"] = "/usr/bin";
    // A null leaves the variable out of the environment altogether, which is a different thing
    // from setting it to an empty string.
    if (c.runner) f.host.environment_values["ZENTU_RUNNER"] = c.runner;
    if (c.log) f.host.environment_values["ZENTU_RUNNER_LOG"] = c.log;
    const std::string what = c.runner ? c.runner : "(no runner)";
    // No zentu.cfg: a failed run whether the game started or not.
    EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "38400", "1", "60"}), 4);
    const std::vector<std::string> got = f.texts();
    ASSERT_GE(got.size(), 3 + c.lines.size()) << what;
    EXPECT_EQ(std::vector<std::string>(got.begin() + 3,
                                       got.begin() + 3 + static_cast<long>(c.lines.size())),
              c.lines)
        << what;
  }
}

TEST(RunLog, ARunnerRunAsRootIsWarnedOf) {
  const std::string warning =
      "game: the runner runs as root, so that a program in the DOS game can reach every file of "
      "the system through the emulator (start it as another account: put setpriv "
      "--reuid=dosbox --regid=dosbox --clear-groups -- at the head of ZENTU_RUNNER)";
  // The warning depends on the account the runner ends up with, not on setpriv being there:
  // --reuid=dosbox silences it, while --reuid=root is warned of just like a bare emu. Without
  // admin rights there is nothing to warn of.
  struct Case {
    bool admin;
    const char* runner;
    bool warned;
  } cases[] = {{true, "emu {program}", true},
               {true, "setpriv --reuid=dosbox -- /usr/bin/emu {program}", false},
               {true, "setpriv --reuid=root -- /usr/bin/emu {program}", true},
               {false, "emu {program}", false}};
  for (const Case& c : cases) {
    LoggedRun f;
    f.host.admin = c.admin;
    f.host.add_program("/c/KDV/KDV.COM", "\xb4\x4c\xcd\x21");
    f.host.add_program("/usr/bin/emu");
    f.host.add_program("/usr/bin/setpriv");
    f.host.environment_values["PATH"] = "/usr/bin";
    f.host.environment_values["ZENTU_RUNNER"] = c.runner;
    EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C", "38400", "1", "60"}), 4);
    const std::vector<std::string> got = f.texts();
    const auto started = std::find_if(got.begin(), got.end(), [](const std::string& l) {
      return l.rfind("game: started runner ", 0) == 0;
    });
    ASSERT_NE(started, got.end()) << c.runner;
    // Guards the started[1] below, which reads the entry after the runner's line.
    ASSERT_NE(started + 1, got.end()) << c.runner;
    EXPECT_EQ(started[1] == warning, c.warned) << c.runner << " admin " << c.admin;
    // The check above looks at the one line after the start; this count adds that the warning is
    // not repeated or placed somewhere else.
    EXPECT_EQ(std::count(got.begin(), got.end(), warning), c.warned ? 1 : 0) << c.runner;
  }
}

// Words that reach a batch file have characters replaced: the "&" passed below arrives as "_" and
// "x|" as "x_". What cannot be passed is not started at all: a path with % in it is passed over,
// and the "!" that the last template puts before the program makes its argument "not quotable".
TEST(RunLog, BatchFilesWithTheWordsAsPassed) {
  struct Case {
    const char* game;
    const char* runner;              // ZENTU_RUNNER; nullptr unset
    std::vector<std::string> lines;  // the game's lines
  } cases[] = {
      {"C:\\KDV\\KDV.BAT",
       nullptr,
       {"game: started /c/KDV/KDV.BAT as a batch file with arguments \"/C\" \"38400\" \"1\" "
        "\"60\" \"Ann\" \"_\" \"x_\"",
        "game: ended with exit status 0 after 0 seconds"}},
      {"C:\\100%\\KDV.BAT",
       nullptr,
       {"game: candidate /c/100%/KDV.BAT passed over: a batch file whose path holds %, ! or a "
        "double quote",
        "game: not started, no candidate of \"C:\\100%\\KDV.BAT\" could be started"}},
      {"C:\\KDV\\KDV",
       "emu.bat {program}{tail}",
       {"game: candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "game: started runner /usr/bin/emu.bat as a batch file with arguments \"KDV.COM /C "
        "38400 1 60 Ann _ x_\"",
        "game: ended with exit status 0 after 0 seconds"}},
      {"C:\\KDV\\KDV",
       "emu.bat !{program}",
       {"game: candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "game: runner /usr/bin/emu.bat as a batch file with arguments \"!KDV.COM\", not "
        "started: not quotable (0)"}},
  };
  for (const Case& c : cases) {
    LoggedRun f;
    f.host.windows_programs = true;
    f.host.add_program("/c/KDV/KDV.BAT");
    f.host.add_program("/c/100%/KDV.BAT");
    // A plain file and not a program, yet it still goes to the runner: it is the emulator that
    // gets started. The {tail} of the third case brings its own leading space and stays in one
    // argument with the program, "KDV.COM /C 38400 1 60 Ann _ x_".
    f.host.add_file("/c/KDV/KDV.COM", "\xb4\x4c\xcd\x21");
    f.host.add_program("/usr/bin/emu.bat");
    f.host.environment_values["PATH"] = "/usr/bin";
    if (c.runner) f.host.environment_values["ZENTU_RUNNER"] = c.runner;
    EXPECT_EQ(f.go({c.game, "/C", "38400", "1", "60", "Ann", "&", "x|"}), 4);  // no zentu.cfg here
    const std::vector<std::string> got = f.texts();
    ASSERT_GE(got.size(), 3 + c.lines.size()) << c.game;
    EXPECT_EQ(std::vector<std::string>(got.begin() + 3,
                                       got.begin() + 3 + static_cast<long>(c.lines.size())),
              c.lines)
        << c.game;
    // Holds for the cases that fail to start as well, and covers the log's own file, which the run
    // has to close before it returns.
    EXPECT_EQ(f.host.open_files(), 0) << c.game;
  }
}

// The warnings a drop file's kind gives: a line that does not fit it with
// the form, a value with the caller's, in the words --check gives them.
TEST(RunLog, TheDropFilesWarnings) {
  const std::string door32 = "/c/BBS/NODE1/DOOR32.SYS";
  struct Case {
    const char* label;
    const char* file;  // in the caller's directory
    const char* data;
    std::vector<std::string> form_lines;    // after the form line
    std::vector<std::string> caller_lines;  // after the caller line
  } cases[] = {
      {"a local logon with a day's minutes",
       "DOOR32.SYS",
       "0\n6\n38400\nBBS\n1\nKim Park\nKP\n255\n1440\n1\n1\n",
       {},
       {"caller: DOOR32.SYS line 1 is 0, a local logon: the game receives port 0"}},
      {"a minute more than a day, a handle line that is no number",
       "DOOR32.SYS",
       "0\nsix\n38400\nBBS\n1\nKim Park\nKP\n255\n1441\n1\n1\n",
       {"form: " + door32 + " is read as DOOR32.SYS, but its line 2 \"six\" is not a number"},
       {"caller: DOOR32.SYS line 1 is 0, a local logon: the game receives port 0",
        "caller: DOOR32.SYS gives 1441 minutes left, more than a day: the BBS may write seconds "
        "there; the game receives the value as read"}},
      {"line 1 does not fit, then the warnings",
       "DOOR32.SYS",
       "COM1:\n-2\n38400\nBBS\n1\nKim Park\nKP\n255\n60\n1\n1\n",
       {"form: " + door32 + " is read as DOOR32.SYS, but its line 1 \"COM1:\" is not one digit",
        "form: " + door32 + " is read as DOOR32.SYS, but its line 2 \"-2\" is not a number"},
       {}},
      {"none of them in a DOOR.SYS",
       "DOOR.SYS",
       "COM0:\n38400\n8\n1\n38400\nY\nY\nY\nY\nKim Park\nX\n1\n1\n1\n1\n1\n1\n"
       "1\n5000\n",
       {},
       {}},
  };
  for (const Case& c : cases) {
    LoggedRun f;
    f.board();
    f.host.add_file(std::string("/c/BBS/NODE1/") + c.file, c.data);
    // With just the game and /C on the command line, the caller's data has to come from the drop
    // file. The warnings do not fail the run: with the files of board() in place it still ends
    // with 0.
    EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C"}), 0) << c.label;
    const std::vector<std::string> texts = f.texts();
    ASSERT_GE(texts.size(), 3 + c.form_lines.size() + c.caller_lines.size()) << c.label;
    EXPECT_EQ(texts[1],
              std::string("form: drop file /c/BBS/NODE1/") + c.file + ", read as " + c.file)
        << c.label;
    // Walks the log in step with the expected lines: form warnings, the caller line, caller
    // warnings, and then the first game line. Finding the caller and game lines exactly where they
    // are due shows that no unexpected warning slipped in between.
    auto at = texts.begin() + 2;
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(c.form_lines.size())),
              c.form_lines)
        << c.label;
    at += static_cast<long>(c.form_lines.size());
    EXPECT_EQ(at->substr(0, 8), "caller: ") << c.label;
    ++at;
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(c.caller_lines.size())),
              c.caller_lines)
        << c.label;
    at += static_cast<long>(c.caller_lines.size());
    EXPECT_EQ(at->substr(0, 6), "game: ") << c.label;
  }
}

// Wrong usage ends with code 1, and how far the log gets depends on where the run stops. A missing
// drop file or too few arguments are told after the start line; a bad option comes before it, so
// that log has no start line.
TEST(RunLog, UsageAndOptions) {
  LoggedRun f;
  EXPECT_EQ(f.go({"C:\\KDV\\KDV", "/C"}), 1);
  EXPECT_EQ(f.texts(), (std::vector<std::string>{"start: zentu 2.03 in /c/BBS/NODE1",
                                                 "usage: no DOOR.SYS or DOOR32.SYS in /c/BBS/NODE1",
                                                 "exit: code 1"}));
  LoggedRun g;
  // The drop file is present, so that the missing argument is the one thing left to complain
  // about.
  g.host.add_file("/c/BBS/NODE1/DOOR32.SYS", "0\n");
  EXPECT_EQ(g.go({"C:\\KDV\\KDV"}), 1);
  EXPECT_EQ(g.texts()[1], "usage: 1 arguments, at least 2 are needed");
  LoggedRun h;
  EXPECT_EQ(h.go({"--drop-file=", "C:\\KDV\\KDV", "/C"}), 1);
  EXPECT_EQ(h.texts(),
            (std::vector<std::string>{"usage: option --drop-file= needs a path", "exit: code 1"}));
  LoggedRun b;
  // A value that cannot be used does not stop the run by itself: it is logged, after the start and
  // usage lines, and the default of 2 seconds is applied, seen below as 2000 milliseconds. The
  // code 1 comes from the missing drop file, as in the first run above.
  b.host.environment_values["ZENTU_LINGER"] = "2s";
  EXPECT_EQ(b.go({"C:\\KDV\\KDV", "/C"}), 1);
  EXPECT_EQ(b.texts()[2],
            "stop: ZENTU_LINGER \"2s\" is no whole number of seconds from 0 to 30, the default 2 "
            "holds");
  EXPECT_EQ(b.host.lingered, std::vector<unsigned>{2000});
  // These options must not even create the log, although a path for it is passed in; the return
  // value is not looked at here.
  for (const char* option : {"--help", "--version", "--check"}) {
    LoggedRun q;
    q.go({option, "C:\\KDV\\KDV", "/C", "1", "2", "3"});
    EXPECT_FALSE(q.host.has_file("/log/zentu.log")) << option;
  }
}

}  // namespace
}  // namespace zentu
