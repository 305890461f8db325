/*
 * Runs the --check mode of run_zentu against a fake host and compares the report it prints, line
 * by line, with the expected text. A test makes a CheckedBoard, which starts as a sound set-up,
 * changes its host, and calls check with the caller's arguments and the exit code it expects.
 * check also demands that the run left no trace on the host, then returns the report's lines for
 * the test to search. Exit code 0 goes with a sound result, warnings included, 1 with problems
 * found, and 2 with a setting rejected beforehand. Each run gets a board of its own, so that
 * neither host changes nor console text carry over.
 */
#include "run/check_report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run/fake_run.hpp"
#include "run/run_sequence.hpp"
#include "run/usage_text.hpp"

namespace zentu {
namespace {

// The blank line after the notice belongs to this prefix; check cuts it off whole, so that the
// first line returned is the first of the report.
const std::string banner = std::string(banner_line) + std::string(banner_notice) + "\n\n";

// A board on which a check finds no problem. Tests break one thing at a time on top of it, so
// whatever is added here must keep the result sound.
struct CheckedBoard : FakeRun {
  CheckedBoard() {
    host.add_dir("/c/BULL");
    host.add_program("/c/KDV/KDV.EXE");
    // The report names these lines by number, counted from 1: 4 is the note, 6 and 7 the ranks
    // bulletins, 9 the NO that switches an output off, 10 and 11 the F files. Five outputs lie in
    // C:\BULL (6, 7, 8, 10 and 11) and one in C:\BBS, and tests below count on that split.
    host.add_file("/c/KDV/ZENTU.CFG",
                  "x\r\nBoard\r\nOp\r\nC:\\BBS\\NOTE.TXT\r\nBack.\r\n"
                  "C:\\BULL\\R.TXT\r\nC:\\BULL\\R.ANS\r\nC:\\BULL\\I.TXT\r\nNO\r\n"
                  "C:\\BULL\\F.TXT\r\nC:\\BULL\\F.ANS\r\n\r\n\r\n");
    // The ages stand on either side of the report's window of 2700 seconds: 100 is fresh, 3000 is
    // stale. They are set relative to the fake clock, so the expected ages hold whatever it shows.
    host.add_file("/c/KDV/KDV.CFG", "1\r\n", host.clock - 100);
    host.add_file("/c/KDV/WINNERS.KDV", "15\r\nAnn\r\n", host.clock - 3000);
    // The one output that exists beforehand, so that the report has both a "file exists" and a "no
    // file yet" to tell. Its content lets check see that it was not rewritten.
    host.add_file("/c/BULL/R.TXT", "old", 5);
  }
  // The report's lines; the run must have started and written nothing.
  std::vector<std::string> check(std::vector<const char*> args, int code) {
    // Both go in at the front, so the later one ends up first: zentu, --check, then the caller's
    // words. args is a copy, which leaves the shared caller vector as it was.
    args.insert(args.begin(), "--check");
    args.insert(args.begin(), "zentu");
    EXPECT_EQ(run_zentu(host, static_cast<int>(args.size()), args.data(), "/c/zentu.log"), code)
        << host.console;
    EXPECT_TRUE(host.launches.empty());
    EXPECT_TRUE(host.created_as.empty());
    // The outputs a real run could create, and the log whose path was just passed to run_zentu: a
    // check must not leave even the log behind.
    for (const char* p : {"/c/BULL/R.ANS", "/c/BULL/I.TXT", "/c/BBS/NOTE.TXT", "/c/zentu.log"})
      EXPECT_FALSE(host.has_file(p)) << p;
    // This is asked in every case, also after a set-up that removed the directory /c/BULL, so the
    // fake must keep the file's content through remove_dir.
    EXPECT_EQ(host.file("/c/BULL/R.TXT"), "old");
    EXPECT_EQ(host.working(), "/c/BBS/NODE1");
    // The check holds candidates and the runner open while it looks at them; on each way out,
    // problems included, those handles must be closed again.
    EXPECT_EQ(host.open_files(), 0);
    EXPECT_EQ(host.console.substr(0, banner.size()), banner);
    std::vector<std::string> lines;
    // substr throws when the console is shorter than the banner, so a run that printed nothing
    // still fails the test.
    std::istringstream in(host.console.substr(banner.size()));
    // getline yields no empty line after the final newline, so lines.back() is the report's result
    // line, which the tests rely on.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Compares whole lines, leading blanks included; a line that merely contains the text does not
// count.
bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The game's path, then what is passed on to it: the option /C, baud 38400, port 1, 60 as the
// time, first and last name. With the values given here no drop file is read.
const std::vector<const char*> caller = {"C:\\KDV\\KDV", "/C", "38400", "1", "60", "Ann", "Lee"};

TEST(CheckReport, SoundSetUp) {
  CheckedBoard b;
  const auto lines = b.check(caller, 0);
  // Looks for each line by itself, so neither the order nor further lines matter here. KDV has no
  // dot, so .com is tried before .exe; the missing .com is shown as it was asked for.
  for (
      const char* line : {
          "drives: C: /c",
          "start: /c/BBS/NODE1",
          "drop file: not read in the command-line form",
          "the game would receive: \"/C\" \"38400\" \"1\" \"60\" \"Ann\" \"Lee\"",
          "game: \"C:\\KDV\\KDV\"",
          "  candidate /c/KDV/KDV.com: missing",
          "  candidate /c/KDV/KDV.EXE: can be started",  // the entry as found
          "zentu.cfg: /c/KDV/ZENTU.CFG",
          "  line 2 (system name): \"Board\"",
          "  line 4 (note): \"C:\\BBS\\NOTE.TXT\" -> /c/BBS/NOTE.TXT, directory writable, no file yet",
          "  line 6 (ranks-plain): \"C:\\BULL\\R.TXT\" -> /c/BULL/R.TXT, directory writable, file exists",
          "  line 9 (info-ansi): \"NO\", switched off",
          "sources:",
          "  kdv.cfg: /c/KDV/KDV.CFG, 100 seconds old, fresh (window 2700 seconds)",
          "  winners.kdv: /c/KDV/WINNERS.KDV, 3000 seconds old, stale (window 2700 seconds)",
          "  winners.top: missing",
      })
    EXPECT_TRUE(has(lines, line)) << line;
  // A stale source and a missing one are reported, yet neither is a problem.
  EXPECT_EQ(lines.back(), "result: sound");
}

TEST(CheckReport, OutputsOnOneFileWarned) {
  CheckedBoard b;
  // The note on the fame bulletin; two spellings of one ranks bulletin.
  b.host.add_file("/c/KDV/ZENTU.CFG",
                  "x\r\nBoard\r\nOp\r\nC:\\BULL\\F.ANS\r\nBack.\r\n"
                  "C:\\BULL\\R.TXT\r\nC:\\BULL\\R.ANS\r\nc:\\bull\\r.txt\r\nNO\r\n"
                  "C:\\BULL\\F.TXT\r\nC:\\BULL\\F.ANS\r\n\r\n\r\n");
  const auto lines = b.check(caller, 0);
  EXPECT_TRUE(has(lines, "WARNING: zentu.cfg lines 4 and 11 name the same file /c/BULL/F.ANS"))
      << b.host.console;
  EXPECT_TRUE(has(lines, "WARNING: zentu.cfg lines 6 and 8 name the same file /c/BULL/R.TXT"))
      << b.host.console;
  // Exactly two, so a pair is not reported once from each side, and the outputs that share a
  // directory but not a file raise nothing. Warnings leave the exit code at 0.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("WARNING", 0) == 0; }),
            2);
  EXPECT_EQ(lines.back(), "result: sound");
}

// Each case breaks one thing and expects its exact PROBLEM line, exit code 1 and the right count
// at the end. In the tail case the length alone decides: launch_program returns at 126 characters
// before it looks at a candidate, so the sound KDV.EXE does not help.
TEST(CheckReport, EachProblemNamedAndCounted) {
  struct Case {
    const char* label;
    // A plain function pointer, so a set-up lambda can capture nothing and works through the board
    // it is given.
    void (*set_up)(CheckedBoard&);
    std::vector<const char*> args;
    std::string problem;
  } cases[] = {
      {"no game",
       [](CheckedBoard&) {},
       {"C:\\KDV\\GONE", "/C", "1", "2", "3"},
       "PROBLEM: the game cannot be started: no candidate of \"C:\\KDV\\GONE\" can be started"},
      {"refused", [](CheckedBoard& b) { b.host.refused.insert("/c/KDV/KDV.EXE"); }, caller,
       "PROBLEM: the game cannot be started: no candidate of \"C:\\KDV\\KDV\" can be started"},
      {"tail",
       [](CheckedBoard&) {},
       {"C:\\KDV\\KDV", "/C", "38400", "1", "1234567",
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
        "LLLLLLLLLLLLLLLLLLLLLLLLLLLLL", "XXXXXXXXXXXXXXXX"},
       "PROBLEM: the game cannot be started: the command tail has 126 characters, at most 125 fit"},
      {"no zentu.cfg", [](CheckedBoard& b) { b.host.remove_file("/c/KDV/ZENTU.CFG"); }, caller,
       "PROBLEM: zentu.cfg missing in /c/KDV"},
      {"zentu.cfg unreadable",
       [](CheckedBoard& b) { b.host.unreadable.insert("/c/KDV/ZENTU.CFG"); }, caller,
       "PROBLEM: zentu.cfg /c/KDV/ZENTU.CFG cannot be opened: denied (13)"},
      {"zentu.cfg untrusted", [](CheckedBoard& b) { b.host.untrusted.insert("/c/KDV/ZENTU.CFG"); },
       caller, "PROBLEM: zentu.cfg /c/KDV/ZENTU.CFG refused, not trusted: untrusted (0)"},
      {"read-only", [](CheckedBoard& b) { b.host.read_only_dirs.insert("/c/BBS"); }, caller,
       "PROBLEM: note (zentu.cfg line 4): directory /c/BBS may not be written"},
      {"no directory", [](CheckedBoard& b) { b.host.remove_dir("/c/BULL"); }, caller,
       "PROBLEM: ranks-plain (zentu.cfg line 6): directory of \"C:\\BULL\\R.TXT\" cannot be "
       "entered, /c/BULL: missing (0)"},
      {"read-only file", [](CheckedBoard& b) { b.host.add_dir("/c/BULL/R.ANS"); }, caller,
       "PROBLEM: ranks-ansi (zentu.cfg line 7): /c/BULL/R.ANS cannot be replaced: not a file (0)"},
  };
  for (const Case& c : cases) {
    CheckedBoard b;
    c.set_up(b);
    const auto lines = b.check(c.args, 1);
    EXPECT_TRUE(has(lines, c.problem)) << c.label << "\n" << b.host.console;
    const bool several = std::string(c.label) == "no directory";
    EXPECT_EQ(lines.back(), several ? "result: 5 problems" : "result: 1 problem") << c.label;
  }
}

// The warning depends on both the account and the template: root with a bare emulator is warned,
// root with a template that changes account through runuser is not, and neither is another
// account.
TEST(CheckReport, ARunnerRunAsRootIsWarnedOf) {
  const std::string warning =
      "WARNING: the runner runs as root, so that a program in the DOS game can reach every file "
      "of the system through the emulator (start it as another account: put setpriv "
      "--reuid=dosbox --regid=dosbox --clear-groups -- at the head of ZENTU_RUNNER)";
  struct Case {
    bool admin;
    const char* runner;
    bool warned;
  } cases[] = {{true, "emu -conf {serial} {program}", true},
               {true, "runuser -u dosbox -- /usr/bin/emu {program}", false},
               {false, "emu {program}", false}};
  for (const Case& c : cases) {
    CheckedBoard b;
    b.host.admin = c.admin;
    // The .com name is tried before KDV.EXE, and a DOS program there sends the launch through the
    // runner. Without it KDV.EXE would be chosen and no runner looked at.
    b.host.add_program("/c/KDV/KDV.COM", "\xb4\x4c\xcd\x21");
    // A template's first word must be found through PATH; if it were not, the launch would end as
    // runner_not_found and the exit code would not be 0.
    b.host.add_program("/usr/bin/emu");
    b.host.add_program("/usr/bin/runuser");
    b.host.environment_values["PATH"] = "/usr/bin";
    b.host.environment_values["ZENTU_RUNNER"] = c.runner;
    const auto lines = b.check(caller, 0);
    // Under the runner's lines, before the next part of the report.
    const auto at = std::find(lines.begin(), lines.end(), "zentu.cfg: /c/KDV/ZENTU.CFG");
    // Keeps at[-1] inside the vector, also when the report is empty.
    ASSERT_NE(at, lines.begin()) << c.runner;
    EXPECT_EQ(at[-1] == warning, c.warned) << c.runner << " admin " << c.admin;
    // Together with the line above: the warning stands once at its place and nowhere else.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), c.warned ? 1 : 0) << c.runner;
  }
}

// Follows the template into the words the runner would get. In "emu {program}{tail}" no blank
// parts the two placeholders, so program and tail become one word, "KDV.COM /C 38400 1 60 Ann Lee
// ", and emu is shown as the path found for it, /usr/bin/emu.
TEST(CheckReport, ADosProgramAndItsRunner) {
  struct Case {
    const char* runner;  // ZENTU_RUNNER; nullptr unset
    int code;
    std::vector<std::string> lines;  // from the game's line on
    // In a check open_bridge records this error and goes on, so the runner's words are still
    // printed before the PROBLEM line.
    HostError bridge_error = {};     // what a loopback listener answers
    // When set, open_bridge gives up before the runner's words are built, so that case expects no
    // runner line.
    const char* bridge_absent = nullptr;
  } cases[] = {
      {"emu {program}{tail}",
       0,
       {"game: \"C:\\KDV\\KDV\"",
        "  candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "    runner: \"/usr/bin/emu\" \"KDV.COM /C 38400 1 60 Ann Lee \"",
        "    serial bridge: not asked for (no {serial} or {port})", "zentu.cfg: /c/KDV/ZENTU.CFG"}},
      // The bridge's placeholders stay as written: a check opens no bridge.
      {"emu -conf {serial} -p {port} {program}",
       0,
       {"game: \"C:\\KDV\\KDV\"",
        "  candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "    runner: \"/usr/bin/emu\" \"-conf\" \"{serial}\" \"-p\" \"{port}\" \"KDV.COM\"",
        "    serial bridge: asked for; a loopback port can be listened on and the configuration "
        "made (a sealed memory file the runner inherits)",
        "zentu.cfg: /c/KDV/ZENTU.CFG"}},
      {"emu -conf {serial} {program}",
       1,
       {"game: \"C:\\KDV\\KDV\"",
        "  candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "    runner: \"/usr/bin/emu\" \"-conf\" \"{serial}\" \"KDV.COM\"",
        "PROBLEM: the game cannot be started: the serial bridge cannot be opened: other (98)",
        "zentu.cfg: /c/KDV/ZENTU.CFG"},
       {HostError::other, 98}},
      {"emu -conf {serial} {program}",
       1,
       {"game: \"C:\\KDV\\KDV\"",
        "  candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "PROBLEM: the game cannot be started: no bridge on this host",
        "zentu.cfg: /c/KDV/ZENTU.CFG"},
       {},
       "no bridge on this host"},
      {"emu \"{program}",
       1,
       {"game: \"C:\\KDV\\KDV\"",
        "  candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "PROBLEM: the game cannot be started: ZENTU_RUNNER: the runner template has a double "
        "quote without its closing one",
        "zentu.cfg: /c/KDV/ZENTU.CFG"}},
      {nullptr,
       0,
       {"game: \"C:\\KDV\\KDV\"",
        "  candidate /c/KDV/KDV.COM: not a program this host can execute (a DOS program; "
        "ZENTU_RUNNER is not set)",
        "  candidate /c/KDV/KDV.EXE: can be started", "zentu.cfg: /c/KDV/ZENTU.CFG"}},
  };
  for (const Case& c : cases) {
    CheckedBoard b;
    b.host.add_program("/c/KDV/KDV.COM", "\xb4\x4c\xcd\x21");
    // Refuses a direct start of the DOS program. With a runner this does not matter, as that path
    // asks whether the program is trusted, not whether the host may start it; without one, the
    // search must pass on to KDV.EXE.
    b.host.refused.insert("/c/KDV/KDV.COM");
    b.host.add_program("/usr/bin/emu");
    b.host.environment_values["PATH"] = "/usr/bin";
    if (c.runner) b.host.environment_values["ZENTU_RUNNER"] = c.runner;
    b.host.bridge_error = c.bridge_error;
    b.host.bridge_absent = c.bridge_absent;
    const std::string what = c.runner ? c.runner : "(no runner)";
    const auto lines = b.check(caller, c.code);
    const auto at = std::find(lines.begin(), lines.end(), c.lines[0]);
    ASSERT_NE(at, lines.end()) << what;
    // Guards the range taken in the comparison that follows, which would otherwise run past the
    // end of a short report.
    ASSERT_GE(static_cast<std::size_t>(lines.end() - at), c.lines.size()) << what;
    // The lines must follow each other without a gap. Since most lists end with the zentu.cfg
    // line, an extra candidate line before it fails the case.
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(c.lines.size())), c.lines)
        << what;
  }
}

// A batch file's words pass through a command interpreter, so special characters in the tail are
// masked: "Ann & x" arrives as Ann, _ and x, and "Lee" in quotes as _Lee_. A path or a runner's
// word cannot be masked without changing its meaning, so 100% in the path and 50% in the template
// are problems instead.
TEST(CheckReport, BatchFilesAsTheGameAndAsTheRunner) {
  // As on Windows: cmd.exe reads a batch file's tail, shown as it is passed.
  struct Case {
    const char* label;
    std::vector<const char*> args;
    const char* runner;  // ZENTU_RUNNER; nullptr unset
    int code;
    // The first entry is the line searched for, so a case may begin before the game's line or
    // after it.
    std::vector<std::string> lines;  // from the first of them on
  } cases[] = {
      {"game",
       {"C:\\KDV\\KDV.BAT", "/C", "38400", "1", "60", "Ann & x", "\"Lee\""},
       nullptr,
       0,
       {"the game would receive: \"/C\" \"38400\" \"1\" \"60\" \"Ann\" \"_\" \"x\" \"_Lee_\"",
        "game: \"C:\\KDV\\KDV.BAT\"", "  candidate /c/KDV/KDV.BAT: a batch file, can be started",
        "zentu.cfg: /c/KDV/ZENTU.CFG"}},
      {"its path",
       {"C:\\100%\\KDV.BAT", "/C", "38400", "1", "60"},
       nullptr,
       1,
       {"game: \"C:\\100%\\KDV.BAT\"",
        "  candidate /c/100%/KDV.BAT: a batch file, its path holds %, ! or a double quote",
        "PROBLEM: the game cannot be started: no candidate of \"C:\\100%\\KDV.BAT\" can be "
        "started"}},
      {"runner",
       caller,
       "emu.bat {program}{tail}",
       0,
       {"  candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "    runner, a batch file: \"/usr/bin/emu.bat\" \"KDV.COM /C 38400 1 60 Ann Lee \"",
        "    serial bridge: not asked for (no {serial} or {port})", "zentu.cfg: /c/KDV/ZENTU.CFG"}},
      {"runner's word",
       caller,
       "emu.bat 50% {program}{tail}",
       1,
       {"  candidate /c/KDV/KDV.COM: DOS program (.com memory image), through ZENTU_RUNNER",
        "PROBLEM: the game cannot be started: the runner \"/usr/bin/emu.bat\": not quotable (0)",
        "zentu.cfg: /c/KDV/ZENTU.CFG"}},
  };
  for (const Case& c : cases) {
    CheckedBoard b;
    b.host.windows_programs = true;
    b.host.add_program("/c/KDV/KDV.BAT");
    // Present and startable by itself, so that the percent sign in its path is what rules it out.
    // The name has a dot, so no extension is added and it is the sole candidate.
    b.host.add_program("/c/100%/KDV.BAT");
    b.host.add_file("/c/KDV/KDV.COM", "\xb4\x4c\xcd\x21");
    b.host.add_program("/usr/bin/emu.bat");
    b.host.environment_values["PATH"] = "/usr/bin";
    if (c.runner) b.host.environment_values["ZENTU_RUNNER"] = c.runner;
    const auto lines = b.check(c.args, c.code);
    const auto at = std::find(lines.begin(), lines.end(), c.lines[0]);
    ASSERT_NE(at, lines.end()) << c.label << "\n" << b.host.console;
    ASSERT_GE(static_cast<std::size_t>(lines.end() - at), c.lines.size()) << c.label;
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(c.lines.size())), c.lines)
        << c.label;
  }
}

TEST(CheckReport, DropFileValuesAndWarnings) {
  CheckedBoard b;
  // The file stops after its tenth line, the name, and so holds no time; the report passes "0" in
  // its place, or the name would move up into it. The slash in "Kim /Park" is masked, so that the
  // game cannot take it for an option, and the blank splits the name into two words.
  b.host.add_file("/c/BBS/NODE1/DOOR.SYS",
                  "COM1:\r\n1\r\n2\r\n3\r\n115200\r\n6\r\n7\r\n8\r\n9\r\nKim /Park\r\n");
  // Found in spite of its lower-case name. Its content plays no part, as DOOR.SYS is read when
  // both exist.
  b.host.add_file("/c/BBS/NODE1/door32.sys", "0\n");
  b.host.admin = true;
  b.host.default_map = true;
  b.host.environment_values["ZENTU_LINGER"] = "-1";
  b.host.environment_values["ZENTU_DOOR32_NAME"] = "handle";
  // With just the path and the option given, the caller's values come from the drop file. The bad
  // settings are warned of and replaced by defaults, so the exit code stays 0.
  const auto lines = b.check({"C:\\KDV\\KDV", "/C"}, 0);
  for (const char* line : {
           "drop file: /c/BBS/NODE1/DOOR.SYS, read as DOOR.SYS",
           "  port \"1\" (read \"COM1:\"), baud \"11520\" (read \"115200\"), time \"0\", "
           "first \"Kim _Park\" (read \"Kim /Park\"), last \"\", extra \"\"",
           "masked: first \"/Park\" as \"_Park\"",
           "WARNING: /c/BBS/NODE1/DOOR.SYS: empty time passed as \"0\", so that the later values "
           "keep their places",
           "the game would receive: \"/C\" \"11520\" \"1\" \"0\" \"Kim\" \"_Park\"",
           "WARNING: both DOOR.SYS and DOOR32.SYS in /c/BBS/NODE1, DOOR.SYS is read",
           "WARNING: running as root with the whole host as drive C:",
           "WARNING: ZENTU_LINGER \"-1\" is no whole number of seconds from 0 to 30, the "
           "default 2 holds",
           "WARNING: ZENTU_DOOR32_NAME \"handle\" is neither real nor alias: DOOR32.SYS line 6, "
           "the real name, is read",
       })
    EXPECT_TRUE(has(lines, line)) << line << "\n" << b.host.console;
}

// As root, a game another account owns is refused; the door runs as that
// account, so the report says how to check as it. Not as another user, nor
// when nobody else owns it.
TEST(CheckReport, AGameOwnedByTheDoorsAccountCheckedAsRoot) {
  const std::string hint =
      "    run as root: the door's own account (uid 1001) may find it sound; check as that "
      "account with the same arguments: setpriv --reuid=1001 --regid=1001 --init-groups zentu "
      "--check ...";
  // Root with a foreign owner is the one pair that gets the hint; the others each take away one of
  // the two conditions. An owner of -1 stands for nobody else owning the file.
  for (const auto& [admin, owner] :
       {std::pair{true, 1001L}, std::pair{false, 1001L}, std::pair{true, -1L}}) {
    CheckedBoard b;
    b.host.untrusted.insert("/c/KDV/KDV.EXE");
    b.host.admin = admin;
    b.host.untrusted_owner = owner;
    const auto lines = b.check(caller, 1);
    const auto at = std::find(lines.begin(), lines.end(),
                              "  candidate /c/KDV/KDV.EXE: refused, not trusted: untrusted (0)");
    ASSERT_NE(at, lines.end()) << b.host.console;
    // Compares two truth values, so the hint is required in the first case and must be absent from
    // this place in the others. The end is tested first, as the candidate could be the last line.
    EXPECT_EQ(at + 1 != lines.end() && *(at + 1) == hint, admin && owner >= 0) << b.host.console;
  }
}

TEST(CheckReport, WhereARunWouldStopFirst) {
  // No drop file: a warning, and the rest checked with empty caller values.
  CheckedBoard b;
  // Unlike a drop file with an empty time, which is passed as "0", a missing one adds no values at
  // all: the game would receive "/C" alone.
  const auto lines = b.check({"C:\\KDV\\KDV", "/C"}, 0);
  for (const std::string line : {
           "drop file: none in /c/BBS/NODE1",
           "WARNING: no DOOR.SYS or DOOR32.SYS in /c/BBS/NODE1: some BBS packages delete it after "
           "each run; the rest is checked with empty caller values",
           "the game would receive: \"/C\"",
           "  candidate /c/KDV/KDV.EXE: can be started",
           "  line 6 (ranks-plain): \"C:\\BULL\\R.TXT\" -> /c/BULL/R.TXT, directory writable, file "
           "exists",
           "result: sound",
       })
    EXPECT_TRUE(has(lines, line)) << line << "\n" << b.host.console;
  // The path alone is enough: no option is passed.
  CheckedBoard one;
  // With no words to show, the line ends right at the colon.
  const auto path_only = one.check({"C:\\KDV\\KDV"}, 0);
  EXPECT_TRUE(has(path_only, "the game would receive:")) << one.host.console;
  EXPECT_TRUE(has(path_only, "  candidate /c/KDV/KDV.EXE: can be started")) << one.host.console;
  // Without a path there is nothing to check.
  CheckedBoard n;
  n.check({}, 1);
  // The newline in the searched text makes sure the message ends there, without the advice that
  // follows it in the warning form.
  EXPECT_NE(n.host.console.find("PROBLEM: no DOOR.SYS or DOOR32.SYS in /c/BBS/NODE1\n"),
            std::string::npos);
  CheckedBoard m;
  // A problem the host noted before the run stops it ahead of the report: the console holds the
  // banner and this message and nothing more, and the exit code is 2, not 1.
  m.host.problem("ZENTU_DRIVES: entry \"x\" is not of the form L=DIR");
  m.check(caller, 2);
  EXPECT_EQ(m.host.console, banner + "ZENTU_DRIVES: entry \"x\" is not of the form L=DIR\n");
}

}  // namespace
}  // namespace zentu
