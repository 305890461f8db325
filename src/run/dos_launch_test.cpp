/*
 * Exercises tail splitting, candidate naming, runner settings and launch_program against a fake
 * host, so no real process is started. The fixtures build on one another: LaunchRun starts from
 * the run's first directory, RunnerRun adds an emulator on PATH and moves to \KDV, and WindowsRun
 * turns on batch files and held programs. A launch test places files and sets the host's refusals
 * or environment first, launches, then checks two records against each other: the LaunchReport
 * returned and the launches the host noted. Many tests also check that open files and serial
 * bridges are back at zero.
 */
#include "run/dos_launch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/fake_run.hpp"

namespace zentu {
namespace {

// Copies the counted entries into strings that compare by value, and checks that the null end
// marker stands right at argv[count]. A count that is off by one therefore shows here as well as
// in the comparison.
std::vector<std::string> words(const ProgramArgv& a) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < a.count; ++i) out.push_back(a.argv[i]);
  EXPECT_EQ(a.argv[a.count], nullptr);
  return out;
}

TEST(SplitTail, WordsOnBlanksAsADosRuntimeGivesThem) {
  using V = std::vector<std::string>;
  // A tail that is empty or all blanks still gives one word, the program itself, since argv[0]
  // does not come from the tail. Runs of blanks never give empty words.
  struct Case {
    std::string tail;
    V want;
  } cases[] = {
      {"", {"P"}},
      {"       ", {"P"}},
      {" /C 2400 2    ", {"P", "/C", "2400", "2"}},
      // Nothing is a shell's: quotes, semicolons and wildcards stay in their words.
      {" Bob; rm -rf ~ $(id) `id` \"q\" *\t|x  ",
       {"P", "Bob;", "rm", "-rf", "~", "$(id)", "`id`", "\"q\"", "*", "|x"}},
  };
  for (const Case& c : cases) {
    ProgramArgv a;
    // ASSERT stops the test here, because on failure out is left empty and the word comparison
    // below would only add noise.
    ASSERT_TRUE(split_tail(c.tail, "P", a)) << c.tail;
    EXPECT_EQ(words(a), c.want) << c.tail;
  }
  // The most words a tail can hold.
  std::string most;
  while (most.size() + 2 <= command_tail_limit) most += " w";
  ProgramArgv a;
  ASSERT_TRUE(split_tail(most, "P", a));
  // The loop adds two characters at a time and stops at 124, since 126 would pass the limit of
  // 125. That makes 62 words, so count is 63 with argv[0].
  EXPECT_EQ(a.count, 1 + most.size() / 2);
}

TEST(ProgramCandidates, ComExeThenTheNameWhenItHasNoDot) {
  using V = std::vector<std::string>;
  // The dot decides: KDV has none and gets both extensions tried before the bare name, while
  // run.sh is tried only as it stands. An empty name, as left by a path that ends in a backslash,
  // gives no candidates at all.
  struct Case {
    std::string name;
    V want;
  } cases[] = {
      {"KDV", {"KDV.com", "KDV.exe", "KDV"}},
      {"KDV.EXE", {"KDV.EXE"}},
      {"run.sh", {"run.sh"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const Candidates got = program_candidates(c.name);
    EXPECT_EQ(V(got.names, got.names + got.count), c.want) << c.name;
  }
  // A name whose extended form no longer fits an entry name is tried as given.
  EXPECT_EQ(program_candidates(std::string(host_name_size - 5, 'n')).count, 3u);
  // Four characters of extension and the terminator must fit in host_name_size. At size - 5 the
  // extended name fills the array exactly, so three names come back; at size - 4 it is one byte
  // too long, so both extended forms are dropped and the name is tried alone.
  const std::string longest(host_name_size - 4, 'n');
  const Candidates got = program_candidates(longest);
  ASSERT_EQ(got.count, 1u);
  EXPECT_EQ(std::string(got.names[0]), longest);
}

// Launches in LaunchMode::start with no watch, using the host's current directory as the working
// directory. A test that needs a check calls launch_program itself.
struct LaunchRun : FakeRun {
  LaunchReport launch(const char* dos_path, const std::string& tail = " x",
                      const RunnerSetting& runner = {}) {
    HostDirectory here;
    // EXPECT rather than ASSERT, because ASSERT returns from the function without a value and so
    // does not compile in one that returns a report.
    EXPECT_TRUE(host.find_directory("", here));
    return launch_program(host, dos_path, tail, here, runner);
  }
};

TEST(LaunchProgram, ChoosesTheProgramFile) {
  struct Program {
    const char* name;
    bool executable;
  };
  // Names match without regard to case, and the spelling on disk is what gets started. A file that
  // may not be executed gives way to the next candidate, RUN.SH never becomes run.sh.com because
  // it holds a dot, and ..\..\G climbs from BBS\NODE1 to the root before going down into G.
  struct Case {
    std::vector<Program> files;
    const char* dos_path;
    const char* want;  // the file started, or nullptr when nothing starts
  } cases[] = {
      {{{"KDV.COM", true}, {"kdv.exe", true}, {"kdv", true}}, "C:\\G\\KDV", "KDV.COM"},
      {{{"KDV.COM", false}, {"Kdv.Exe", true}, {"kdv", true}}, "C:\\G\\kdv", "Kdv.Exe"},
      {{{"KDV.COM", false}, {"kdv", true}}, "C:\\G\\KDV", "kdv"},
      {{{"kdv", false}}, "C:\\G\\kdv", nullptr},
      {{{"Kdv.exe", true}, {"KDV.EXE", true}}, "\\G\\kdv", "KDV.EXE"},
      {{{"run.sh", true}, {"run.sh.com", true}}, "C:\\G\\RUN.SH", "run.sh"},
      {{{"kdv.exe", true}}, "..\\..\\G\\KDV.EXE", "kdv.exe"},
      {{{"kdv.exe", true}}, "C:G\\KDV.EXE", nullptr},  // C:'s directory is BBS\NODE1
      {{{"kdv.exe", true}}, "C:\\G\\", nullptr},
      {{{"kdv.exe", true}}, "E:\\G\\kdv", nullptr},
      {{}, "C:\\G\\kdv", nullptr},
  };
  for (const Case& c : cases) {
    // A fresh host for each case, so that files left from an earlier row cannot satisfy a later
    // one.
    LaunchRun f;
    // The directory is added even for the row without files, so that this row fails for want of a
    // program and not for want of a directory.
    f.host.add_dir("/c/G");
    for (const Program& p : c.files) {
      if (p.executable)
        f.host.add_program("/c/G/" + std::string(p.name));
      else
        f.host.add_file("/c/G/" + std::string(p.name), "");
    }
    const LaunchReport r = f.launch(c.dos_path);
    if (c.want == nullptr) {
      // Only the absence of a start is checked, because the reasons differ between these rows:
      // some find no directory, others no candidate that can start.
      EXPECT_NE(r.result, LaunchReport::started) << c.dos_path;
      EXPECT_TRUE(f.host.launches.empty()) << c.dos_path;
      continue;
    }
    ASSERT_EQ(r.result, LaunchReport::started) << c.dos_path;
    ASSERT_EQ(f.host.launches.size(), 1u) << c.dos_path;
    EXPECT_EQ(f.host.launches[0].argv,
              (std::vector<std::string>{"/c/G/" + std::string(c.want), "x"}))
        << c.dos_path;
    // The program runs in the working directory handed to launch_program, not in the directory its
    // file lies in.
    EXPECT_EQ(f.host.launches[0].dir, "/c/BBS/NODE1") << c.dos_path;
  }
}

TEST(LaunchProgram, ReportsWhyEachCandidateWasPassedOver) {
  LaunchRun f;
  // KDV.com does not exist, KDV.exe is a directory and KDV is a file without the right to execute,
  // so each of the three candidates fails in its own way.
  f.host.add_dir("/c/G/KDV.exe");
  f.host.add_file("/c/G/KDV", "");
  const LaunchReport r = f.launch("C:\\G\\KDV");
  EXPECT_EQ(r.result, LaunchReport::no_program);
  ASSERT_EQ(r.passed_over_count, 3u);
  // The name reported is the candidate as tried, with the lower-case extension that
  // program_candidates adds, since there is no file whose spelling could be used.
  EXPECT_STREQ(r.passed_over[0].name, "KDV.com");
  EXPECT_EQ(r.passed_over[0].why.kind, HostError::missing);
  EXPECT_EQ(r.passed_over[1].why.kind, HostError::missing);  // a directory is no file
  EXPECT_EQ(r.passed_over[2].why.kind, HostError::not_executable);

  EXPECT_STREQ(r.passed_over[0].path, "/c/G/KDV.com");  // as it would be
  EXPECT_STREQ(r.passed_over[2].path, "/c/G/KDV");

  // A refusal comes from the attempt to start, after the file has passed the other tests. It must
  // still be recorded like any other reason, with the path as found.
  LaunchRun g;
  g.host.add_program("/c/G/GAME.EXE");
  g.host.refused.insert("/c/G/GAME.EXE");
  const LaunchReport refused = g.launch("C:\\G\\GAME.EXE");
  EXPECT_EQ(refused.result, LaunchReport::no_program);
  ASSERT_EQ(refused.passed_over_count, 1u);
  EXPECT_EQ(refused.passed_over[0].why.kind, HostError::refused);
  EXPECT_STREQ(refused.passed_over[0].path, "/c/G/GAME.EXE");
  // The refused candidate must not linger as the chosen one: with result no_program the report's
  // program stays empty.
  EXPECT_EQ(refused.program.path[0], '\0');
}

TEST(LaunchProgram, TailOf125CharactersAndNoMore) {
  LaunchRun f;
  f.host.add_program("/c/G/GAME");
  // One blank, 122 letters and the three characters of " bb" make 126, one over the limit.
  // Dropping the last b gives exactly 125, which starts.
  std::string tail = " " + std::string(122, 'a') + " bb";
  ASSERT_EQ(tail.size(), command_tail_limit + 1);
  EXPECT_EQ(f.launch("C:\\G\\GAME", tail).result, LaunchReport::tail_too_long);
  // The length is checked before anything is started, and the tail is refused whole rather than
  // cut to fit.
  EXPECT_TRUE(f.host.launches.empty());
  tail.pop_back();
  EXPECT_EQ(f.launch("C:\\G\\GAME", tail).result, LaunchReport::started);
  ASSERT_EQ(f.host.launches.size(), 1u);
  EXPECT_EQ(f.host.launches[0].argv,
            (std::vector<std::string>{"/c/G/GAME", std::string(122, 'a'), "b"}));
}

TEST(LaunchProgram, TheHostGetsTheTailAsBuilt) {
  LaunchRun f;
  f.host.add_program("/c/G/GAME");
  const std::string tail = " /C  38400 1 60 Ann  ";
  ASSERT_EQ(f.launch("C:\\G\\GAME", tail).result, LaunchReport::started);
  ASSERT_EQ(f.host.launches.size(), 1u);
  // The host gets the raw tail beside the split words, so doubled and trailing blanks survive here
  // although argv has lost them.
  EXPECT_EQ(f.host.launches[0].tail, tail);
  // no_file stands for no redirection: without a runner the program keeps the output it inherits.
  EXPECT_EQ(f.host.launches[0].output, no_file);
}

TEST(LaunchProgram, HowTheProgramEnded) {
  LaunchRun f;
  f.host.add_program("/c/G/GAME");
  // A value other than zero, so that a report left at its defaults cannot pass for the real exit
  // status.
  f.host.exit_status = 7;
  const LaunchReport r = f.launch("C:\\G\\GAME");
  EXPECT_EQ(r.ended.how, Ended::exited);
  EXPECT_EQ(r.ended.value, 7);
}

// First bytes of the program files below.
std::string mz_header(std::string_view mark = "MZ") {
  // Sized to 0x40 bytes so that the four-byte field at 0x3C, which gives the offset of a newer
  // header, is present and zero. Such a file is a plain DOS program.
  std::string h(0x40, '\0');
  h.replace(0, 2, mark);
  return h;
}
// An MZ header whose offset at 0x3C points at signature.
std::string new_executable(std::string_view signature) {
  std::string h = mz_header();
  // The field is little-endian, so setting its low byte gives the offset 0x40. That is just the
  // length of the header, and the signature appended next lands where the field points.
  h[0x3C] = 0x40;
  return h + std::string(signature);
}
const std::string dos_exe = mz_header();
const std::string dos_image = "\xb4\x4c\xcd\x21";  // a .com without a header
// The length is given because a plain literal would end at the first zero byte and lose the two
// zeros of the signature.
const std::string pe_exe = new_executable(std::string_view("PE\0\0", 4));
// Split into two literals because E is a hex digit: written as one, the escape would take it in
// and read \x7fE.
const std::string elf =
    "\x7f"
    "ELF";

// For tests that call launch_program themselves. It reads the host's current directory at the time
// of the call, so any change_directory must come first.
HostDirectory here_of(Host& host) {
  HostDirectory here;
  EXPECT_TRUE(host.find_directory("", here));
  return here;
}

// The game in C:\KDV, the run in that directory, an emulator on PATH.
struct RunnerRun : LaunchRun {
  RunnerRun() {
    host.add_program("/usr/bin/emu");
    // The first PATH entry holds no emulator, so finding emu shows that the search goes on to
    // later entries.
    host.environment_values["PATH"] = "/opt/none:/usr/bin";
    EXPECT_TRUE(host.change_directory("\\KDV"));
  }
  // The setting as the run takes it from the environment; nullptr unset.
  RunnerSetting setting(const char* command, const char* log = nullptr) {
    // Both values are cleared first, because a test may call this more than once on the same host
    // and must not inherit the command or log of an earlier call.
    host.environment_values.erase(runner_setting);
    host.environment_values.erase(runner_log_setting);
    if (command != nullptr) host.environment_values[runner_setting] = command;
    if (log != nullptr) host.environment_values[runner_log_setting] = log;
    // The values pass through the real runner_setting_of, so the length flags and the resolved log
    // place are as a run would get them. The constructor has already entered \KDV, so a relative
    // log path would be resolved from there.
    return runner_setting_of(host);
  }
  // The path has no extension, so KDV.com, KDV.exe and KDV are tried in that order. The > in the
  // default tail shows whether the tail was masked: it stays for a direct start and becomes _ for
  // a runner.
  LaunchReport launch_kdv(const RunnerSetting& runner, const std::string& tail = " Bob >X") {
    return launch("C:\\KDV\\KDV", tail, runner);
  }
  // Names of the files started, in order.
  std::vector<std::string> started() const {
    std::vector<std::string> out;
    for (const auto& l : host.launches) out.push_back(l.argv[0]);
    return out;
  }
};

// Without the C++ escapes this reads: emu -c "mount c \"{dir}\"" -c "{program}{tail}" {dosdir}.
// The inner \" puts a real quote into the word, and no blank stands between {program} and {tail}
// because the tail brings its own.
constexpr const char* emu_template =
    "emu -c \"mount c \\\"{dir}\\\"\" -c \"{program}{tail}\" {dosdir}";

TEST(LaunchProgram, DosProgramGoesToTheRunnerReadableWithoutExecuteBit) {
  // The content can overrule the name: a PE image called KDV.COM is a Windows program and starts
  // directly. The name counts too: KDV without an extension is kind other even with an MZ header.
  // Both MZ and ZM mark a DOS .exe.
  struct Case {
    const char* name;
    std::string bytes;
    bool executable;
    ProgramKind kind;
    bool through_runner;
  } cases[] = {
      {"KDV.COM", dos_image, false, ProgramKind::dos_image, true},
      {"kdv.exe", dos_exe, false, ProgramKind::dos_exe, true},
      {"KDV.EXE", mz_header("ZM"), true, ProgramKind::dos_exe, true},
      {"KDV.EXE", pe_exe, true, ProgramKind::windows_pe, false},
      {"KDV.COM", pe_exe, true, ProgramKind::windows_pe, false},
      {"KDV", dos_exe, true, ProgramKind::other, false},
      {"KDV", elf, true, ProgramKind::other, false},
  };
  for (const Case& c : cases) {
    RunnerRun f;
    const std::string path = "/c/KDV/" + std::string(c.name);
    if (c.executable)
      f.host.add_program(path, c.bytes);
    else
      f.host.add_file(path, c.bytes);
    const LaunchReport r = f.launch_kdv(f.setting(emu_template));
    ASSERT_EQ(r.result, LaunchReport::started) << c.name;
    EXPECT_EQ(r.program_kind, c.kind) << c.name;
    EXPECT_EQ(r.through_runner, c.through_runner) << c.name;
    ASSERT_EQ(f.host.launches.size(), 1u) << c.name;
    const FakeHost::Launch& l = f.host.launches[0];
    EXPECT_EQ(l.dir, "/c/KDV") << c.name;
    EXPECT_EQ(l.output, no_file) << c.name;
    if (!c.through_runner) {
      // Started directly: the tail and its words as they are.
      EXPECT_EQ(l.argv, (std::vector<std::string>{path, "Bob", ">X"})) << c.name;
      EXPECT_EQ(l.tail, " Bob >X") << c.name;
      continue;
    }
    // What the template becomes: {dir} is the host path of the program's directory, {dosdir} the
    // same directory as DOS names it, and {program} the file name as spelled on disk, not as the
    // candidate was tried. The > of the tail has become _.
    const std::vector<std::string> want = {
        "/usr/bin/emu", "-c", "mount c \"/c/KDV\"", "-c", std::string(c.name) + " Bob _X",
        "C:\\KDV"};
    EXPECT_EQ(l.argv, want) << c.name;
    EXPECT_EQ(l.tail, "") << c.name;  // the runner's command is its argv
    EXPECT_EQ(
        std::vector<std::string>(r.runner_argv.argv, r.runner_argv.argv + r.runner_argv.count),
        want)
        << c.name;
  }
}

TEST(LaunchProgram, RunnerOutputIsAppendedToItsLog) {
  RunnerRun f;
  f.host.add_file("/c/KDV/KDV.COM", dos_image);
  f.host.add_dir("/var/log");
  f.host.add_file("/var/log/emu.log", "earlier\n");
  const LaunchReport r = f.launch_kdv(f.setting("emu {program}", "/var/log/emu.log"));
  ASSERT_EQ(r.result, LaunchReport::started);
  ASSERT_EQ(f.host.launches.size(), 1u);
  EXPECT_NE(f.host.launches[0].output, no_file);
  EXPECT_EQ(f.host.open_files(), 0);  // the log is closed after the run
  // The fake runner writes nothing, so unchanged text shows that opening the log did not truncate
  // what was there.
  EXPECT_EQ(f.host.file("/var/log/emu.log"), "earlier\n");
  // The game started directly keeps zentu's output.
  RunnerRun g;
  // With only the bare name present, the program is no DOS program and the runner is not used,
  // although one is set.
  g.host.add_program("/c/KDV/KDV");
  g.host.add_dir("/var/log");
  ASSERT_EQ(g.launch_kdv(g.setting("emu {program}", "/var/log/emu.log")).result,
            LaunchReport::started);
  EXPECT_EQ(g.host.launches[0].output, no_file);
  // The log must not even be created when no runner is started.
  EXPECT_FALSE(g.host.has_file("/var/log/emu.log"));
}

TEST(LaunchProgram, SerialBridgeOpenedForItsTemplateAndClosedAfter) {
  RunnerRun f;
  f.host.add_file("/c/KDV/KDV.COM", dos_image);
  // Set beforehand as what the fake relay will report, to show that the host's account of the
  // relay reaches LaunchReport::bridge.
  f.host.relay.accepted = true;
  f.host.relay.to_game = 3;
  const LaunchReport r =
      f.launch_kdv(f.setting("emu -userconf -conf {serial} --com1=127.0.0.1:{port} {program}"));
  ASSERT_EQ(r.result, LaunchReport::started);
  EXPECT_TRUE(r.serial);
  ASSERT_EQ(f.host.launches.size(), 1u);
  EXPECT_TRUE(f.host.launches[0].bridged);
  // The path and the port come from the fake bridge, so it must be open before the argv is built.
  // {port} is replaced inside a longer word as well as alone.
  EXPECT_EQ(f.host.launches[0].argv,
            (std::vector<std::string>{"/usr/bin/emu", "-userconf", "-conf", "/proc/self/fd/7",
                                      "--com1=127.0.0.1:40123", "KDV.COM"}));
  EXPECT_EQ(r.bridge.port, 40123);
  EXPECT_TRUE(r.bridge.relay.accepted);  // the host's report of the relay
  EXPECT_EQ(r.bridge.relay.to_game, 3u);
  // The bridge is closed by the time the launch returns, yet its port and relay counts stay in the
  // report.
  EXPECT_FALSE(r.bridge.open);
  EXPECT_EQ(f.host.bridges_open, 0);
  // Without the placeholders no bridge is opened.
  RunnerRun g;
  // {SERIAL} in capitals is not the placeholder: names in braces are matched by case, so this
  // template asks for no bridge.
  g.host.add_file("/c/KDV/KDV.COM", dos_image);
  ASSERT_EQ(g.launch_kdv(g.setting("emu {program} {SERIAL}")).result, LaunchReport::started);
  EXPECT_FALSE(g.host.launches[0].bridged);
  EXPECT_EQ(g.host.bridges_open, 0);
}

TEST(LaunchProgram, SerialBridgeThatCannotOpenStartsNothing) {
  // There are two ways to have no bridge: opening it fails with a host error, or the host has none
  // and gives its reason as text. Both end in bridge_failed, and the report keeps them apart.
  struct Case {
    HostError error;
    const char* absent;
  } cases[] = {{{HostError::other, 98}, nullptr}, {{}, "no bridge here"}};
  for (const Case& c : cases) {
    RunnerRun f;
    f.host.add_file("/c/KDV/KDV.COM", dos_image);
    f.host.add_program("/c/KDV/KDV");  // a wrapper, never reached
    f.host.bridge_error = c.error;
    f.host.bridge_absent = c.absent;
    const LaunchReport r = f.launch_kdv(f.setting("emu -conf {serial} {program}"));
    EXPECT_EQ(r.result, LaunchReport::bridge_failed);
    EXPECT_EQ(r.bridge_error.code, c.error.code);
    // This compares pointers, not text: the host's own string, or null in the first case, must be
    // passed on as it is.
    EXPECT_EQ(r.bridge_absent, c.absent);
    EXPECT_TRUE(f.host.launches.empty());
    EXPECT_EQ(f.host.bridges_open, 0);
  }
}

TEST(LaunchProgram, RunnerThatCannotServeStartsNothing) {
  // With the terminator this is one byte more than RunnerSetting::command can hold. Both strings
  // are named variables because the cases keep only their c_str pointers.
  const std::string too_long(runner_template_size, 'e');
  const std::string log_too_long = "/var/log/" + std::string(host_path_size, 'l');
  // Once a DOS program is chosen, a runner that cannot serve ends the launch and does not fall
  // back to the next candidate. A log path whose directory is missing, or that ends in a slash,
  // names no file place and is bad_runner_log; /var/log/sub names a place but is a directory, so
  // it fails only when opened.
  struct Case {
    const char* command;
    const char* log;
    LaunchReport::Result result;
    RunnerProblem problem;
  } cases[] = {
      {"   ", nullptr, LaunchReport::bad_runner, RunnerProblem::no_first_word},
      {"\"\" {program}", nullptr, LaunchReport::bad_runner, RunnerProblem::no_first_word},
      {"emu -c \"mount c {dir}", nullptr, LaunchReport::bad_runner,
       RunnerProblem::unbalanced_quote},
      {too_long.c_str(), nullptr, LaunchReport::bad_runner, RunnerProblem::template_too_long},
      {"dosbox {program}", nullptr, LaunchReport::runner_not_found, RunnerProblem::none},
      {"bin/emu {program}", nullptr, LaunchReport::runner_not_found, RunnerProblem::none},
      {"emu", "/var/none/emu.log", LaunchReport::bad_runner_log, RunnerProblem::none},
      {"emu", log_too_long.c_str(), LaunchReport::bad_runner_log, RunnerProblem::none},
      {"emu", "/var/log/", LaunchReport::bad_runner_log, RunnerProblem::none},
      {"emu", "/var/log/sub", LaunchReport::runner_log_failed, RunnerProblem::none},
      // The serial bridge opened for them is closed again.
      {"dosbox -conf {serial}", nullptr, LaunchReport::runner_not_found, RunnerProblem::none},
      {"emu {port}", "/var/log/sub", LaunchReport::runner_log_failed, RunnerProblem::none},
  };
  for (const Case& c : cases) {
    RunnerRun f;
    f.host.add_file("/c/KDV/KDV.COM", dos_image);
    f.host.add_program("/c/KDV/KDV");  // a wrapper, never reached
    f.host.add_dir("/var/log/sub");
    // The command is cut to 40 characters so that the overlong template does not flood the failure
    // message.
    const std::string what = std::string(c.command).substr(0, 40) + " " + (c.log ? c.log : "");
    const LaunchReport r = f.launch_kdv(f.setting(c.command, c.log));
    EXPECT_EQ(r.result, c.result) << what;
    EXPECT_EQ(r.runner_problem, c.problem) << what;
    // The report still names the program and the runner route although nothing started, so that
    // the run can say what it was trying to do.
    EXPECT_TRUE(r.through_runner) << what;
    EXPECT_STREQ(r.program.path, "/c/KDV/KDV.COM") << what;
    EXPECT_TRUE(f.host.launches.empty()) << what;
    EXPECT_EQ(f.host.open_files(), 0) << what;
    EXPECT_EQ(f.host.bridges_open, 0) << what;
  }
}

TEST(LaunchProgram, RunnerLogIsAHostPathFromTheStartDirectory) {
  // Taken before the game's directory is entered, as the run takes it.
  FakeRun f;
  // FakeRun is used here because RunnerRun's constructor enters \KDV, and the log path has to be
  // read while the current directory is still BBS\NODE1.
  f.host.add_file("/c/KDV/KDV.COM", dos_image);
  f.host.add_program("/usr/bin/emu");
  f.host.environment_values["PATH"] = "/usr/bin";
  f.host.environment_values[runner_setting] = "emu";
  f.host.environment_values[runner_log_setting] = "emu.log";
  // The order matters: a relative log path is tied to the current directory at this call. Read
  // after the change below, emu.log would land in the game's directory.
  const RunnerSetting runner = runner_setting_of(f.host);
  ASSERT_TRUE(f.host.change_directory("\\KDV"));
  EXPECT_EQ(launch_program(f.host, "C:\\KDV\\KDV", " x", here_of(f.host), runner).result,
            LaunchReport::started);
  EXPECT_TRUE(f.host.has_file("/c/BBS/NODE1/emu.log"));
  EXPECT_FALSE(f.host.has_file("/c/KDV/emu.log"));
  EXPECT_EQ(f.host.created_as["/c/BBS/NODE1/emu.log"], "log");
}

TEST(LaunchProgram, UnreadableDosProgramIsPassedOverForTheRunner) {
  RunnerRun f;
  f.host.add_file("/c/KDV/KDV.COM", dos_image);
  // The file has no execute right either, so with its first bytes unreadable nothing shows that it
  // is a DOS program for the runner. It is passed over as denied, and the bare name is reached
  // after the missing KDV.exe.
  f.host.unreadable.insert("/c/KDV/KDV.COM");
  f.host.add_program("/c/KDV/KDV");
  const LaunchReport r = f.launch_kdv(f.setting("emu {program}"));
  EXPECT_EQ(r.result, LaunchReport::started);
  EXPECT_EQ(f.started(), (std::vector<std::string>{"/c/KDV/KDV"}));
  ASSERT_EQ(r.passed_over_count, 2u);
  EXPECT_STREQ(r.passed_over[0].path, "/c/KDV/KDV.COM");
  EXPECT_EQ(r.passed_over[0].why.kind, HostError::denied);
  EXPECT_EQ(r.passed_over[1].why.kind, HostError::missing);
}

TEST(LaunchProgram, RefusedStartPassesOverToTheNextCandidate) {
  // Without a runner a DOS program is started directly; the host refuses it
  // and the wrapper named as the bare name is started.
  RunnerRun f;
  // This file has bytes that mark it as a DOS image, while KDV.exe below is given none and so is
  // kind other. Both are refused, which shows that a refusal leads to the next candidate whatever
  // the kind.
  f.host.add_program("/c/KDV/KDV.COM", dos_image);
  f.host.add_program("/c/KDV/KDV.exe");
  f.host.refused.insert("/c/KDV/KDV.COM");
  f.host.refused.insert("/c/KDV/KDV.exe");
  f.host.add_program("/c/KDV/KDV");
  const LaunchReport r = f.launch_kdv(f.setting(nullptr));
  EXPECT_EQ(r.result, LaunchReport::started);
  EXPECT_STREQ(r.program.path, "/c/KDV/KDV");
  EXPECT_FALSE(r.through_runner);
  EXPECT_EQ(f.started(), (std::vector<std::string>{"/c/KDV/KDV"}));
  ASSERT_EQ(r.passed_over_count, 2u);
  EXPECT_EQ(r.passed_over[0].kind, ProgramKind::dos_image);
  EXPECT_EQ(r.passed_over[0].why.kind, HostError::refused);
  EXPECT_EQ(r.passed_over[1].kind, ProgramKind::other);
  EXPECT_EQ(r.passed_over[1].why.kind, HostError::refused);
  // The outcome reported is that of the program that ran, not of the refused attempts before it.
  EXPECT_EQ(r.ended.how, Ended::exited);
}

TEST(LaunchProgram, RunnerTailOf125CharactersAndNoMore) {
  RunnerRun f;
  f.host.add_file("/c/KDV/KDV.COM", dos_image);
  // One blank, 123 letters and > make 125, the longest tail allowed. Masking turns > into _ one
  // for one, so the length does not change.
  std::string tail = " " + std::string(123, 'a') + ">";
  ASSERT_EQ(tail.size(), command_tail_limit);
  ASSERT_EQ(f.launch_kdv(f.setting("emu {tail}"), tail).result, LaunchReport::started);
  ASSERT_EQ(f.host.launches.size(), 1u);
  // {tail} alone in a word keeps its leading blank: the value is put in after the template is
  // split into words, so blanks in it make no new words.
  EXPECT_EQ(f.host.launches[0].argv[1], " " + std::string(123, 'a') + "_");
  EXPECT_EQ(f.launch_kdv(f.setting("emu {tail}"), tail + "b").result, LaunchReport::tail_too_long);
  // The count is still one from the first launch, so the 126-character tail started nothing.
  EXPECT_EQ(f.host.launches.size(), 1u);
}

TEST(LaunchProgram, RunnerTailIsInertForTheEmulatorsBatchLines) {
  // A line end would start a new batch line, and %NAME% would expand.
  RunnerRun f;
  f.host.add_file("/c/KDV/KDV.COM", dos_image);
  const std::string tail = " /C Bob\nmount d /x\ncopy d:\\S.TXT c:\\L.TXT %PATH% 100%\r";
  const LaunchReport r = f.launch_kdv(f.setting("emu \"{program}{tail}\""), tail);
  ASSERT_EQ(r.result, LaunchReport::started);
  ASSERT_EQ(f.host.launches.size(), 1u);
  // Each line feed or carriage return becomes one _ and each % is doubled, so "100%" and its
  // carriage return become "100%%_". Backslashes and colons stay, since the paths must still work.
  const std::string want = " /C Bob_mount d /x_copy d:\\S.TXT c:\\L.TXT %%PATH%% 100%%_";
  EXPECT_EQ(f.host.launches[0].argv, (std::vector<std::string>{"/usr/bin/emu", "KDV.COM" + want}));
  EXPECT_EQ(std::string(r.runner_tail), want);
  EXPECT_FALSE(r.runner_batch);
}

// A host that starts batch files through its command interpreter and holds
// programs open, as Windows does.
struct WindowsRun : RunnerRun {
  WindowsRun() { host.windows_programs = true; }
};

TEST(LaunchProgram, BatchFileGetsAnInertTailAndIsHeldUntilItStarts) {
  // Holds the characters cmd.exe acts on: & > " % ^ ( ! ) and |. Each becomes one _, so the length
  // is kept. Unlike in a runner's tail, % is not doubled here but replaced, and "100%" gives
  // "100_".
  const std::string tail = " /C John & echo PWNED > C:\\pwned.txt \"q\" 100% ^(!x!)|";
  const std::string masked = " /C John _ echo PWNED _ C:\\pwned.txt _q_ 100_ ___x___";
  struct Case {
    const char* name;
    bool batch;
  } cases[] = {{"KDV.BAT", true}, {"kdv.Cmd", true}, {"KDV.EXE", false}, {"KDV.BATX", false}};
  // All four files hold the same PE bytes, so the extension alone decides. It is matched whole and
  // without regard to case: .Cmd counts as a batch file, .BATX does not.
  for (const Case& c : cases) {
    WindowsRun f;
    const std::string path = "/c/KDV/" + std::string(c.name);
    f.host.add_program(path, pe_exe);
    const LaunchReport r = f.launch(("C:\\KDV\\" + std::string(c.name)).c_str(), tail);
    ASSERT_EQ(r.result, LaunchReport::started) << c.name;
    ASSERT_EQ(f.host.launches.size(), 1u) << c.name;
    const FakeHost::Launch& l = f.host.launches[0];
    EXPECT_EQ(r.batch, c.batch) << c.name;
    // held lists what was held open at the moment of the start, and the zero on the next line
    // shows that the hold was given up afterwards. Both matter: released too early, the file could
    // change before it runs; never released, it would stay locked.
    EXPECT_EQ(l.held, std::vector<std::string>{path}) << c.name;
    EXPECT_EQ(f.host.open_files(), 0) << c.name;
    if (!c.batch) {
      EXPECT_EQ(l.tail, tail) << c.name;  // started directly: byte for byte
      continue;
    }
    EXPECT_EQ(l.tail, masked) << c.name;
    EXPECT_EQ(std::string(r.batch_tail), masked) << c.name;
    // The words are split from the masked tail, so argv and the tail given to the host agree.
    EXPECT_EQ(l.argv, (std::vector<std::string>{path, "/C", "John", "_", "echo", "PWNED", "_",
                                                "C:\\pwned.txt", "_q_", "100_", "___x___"}))
        << c.name;
  }
}

TEST(LaunchProgram, BatchFileWhosePathHoldsWhatCmdExpandsIsPassedOver) {
  // The path cannot be masked like the tail, since a changed path would name another file, so the
  // candidate is passed over instead. A check must reach the same verdict as a start.
  for (const char* dir : {"100%", "Hi!", "A\"B"}) {
    for (const LaunchMode mode : {LaunchMode::start, LaunchMode::check}) {
      WindowsRun f;
      const std::string path = "/c/" + std::string(dir) + "/KDV.BAT";
      f.host.add_program(path);
      const std::string dos = "C:\\" + std::string(dir) + "\\KDV.BAT";
      const LaunchReport r = launch_program(f.host, dos.c_str(), " x", here_of(f.host), {}, mode);
      EXPECT_EQ(r.result, LaunchReport::no_program) << dir;
      // KDV.BAT holds a dot, so it is the only candidate and nothing is left to fall back on.
      ASSERT_EQ(r.looked_count, 1u) << dir;
      EXPECT_TRUE(r.looked[0].batch) << dir;
      EXPECT_EQ(r.looked[0].why.kind, HostError::not_quotable) << dir;
      ASSERT_EQ(r.passed_over_count, 1u) << dir;
      EXPECT_EQ(r.passed_over[0].why.kind, HostError::not_quotable) << dir;
      EXPECT_TRUE(f.host.launches.empty()) << dir;
      EXPECT_EQ(f.host.open_files(), 0) << dir;
    }
  }
  // The same characters elsewhere in a path are no batch file's concern.
  WindowsRun f;
  // The directory holds the same % as above, but an .EXE does not go through the command
  // interpreter, so its path needs no such test.
  f.host.add_program("/c/100%/KDV.EXE", pe_exe);
  EXPECT_EQ(f.launch("C:\\100%\\KDV.EXE", " x").result, LaunchReport::started);
}

TEST(LaunchProgram, RunnerThatIsABatchFile) {
  const std::string tail = " Bob\n& \"x\" 100%|";
  {
    WindowsRun f;
    f.host.add_file("/c/KDV/KDV.COM", dos_image);
    f.host.add_program("/usr/bin/emu.bat");
    const LaunchReport r = f.launch_kdv(f.setting("emu.bat -c \"{program}{tail}\" -c exit"), tail);
    ASSERT_EQ(r.result, LaunchReport::started);
    EXPECT_TRUE(r.runner_batch);
    EXPECT_EQ(std::string(r.runner_tail), " Bob__ _x_ 100__");
    ASSERT_EQ(f.host.launches.size(), 1u);
    EXPECT_EQ(f.host.launches[0].argv,
              (std::vector<std::string>{"/usr/bin/emu.bat", "-c", "KDV.COM Bob__ _x_ 100__", "-c",
                                        "exit"}));
    // The DOS program is held first and then its runner, and both are still held when the runner
    // starts.
    EXPECT_EQ(f.host.launches[0].held,
              (std::vector<std::string>{"/c/KDV/KDV.COM", "/usr/bin/emu.bat"}));
    EXPECT_EQ(f.host.open_files(), 0);
  }
  // Its words may not hold what cmd.exe expands or ends its quotes with.
  for (const char* command :
       {"emu.bat -c \"mount c \\\"{dir}\\\"\"", "emu.bat 50%", "emu.bat {program}!"}) {
    // The first template puts a quote into a word, the second a % and the third a !. These are the
    // template's own words, which are not masked, so the runner is refused in both modes.
    for (const LaunchMode mode : {LaunchMode::start, LaunchMode::check}) {
      WindowsRun f;
      f.host.add_file("/c/KDV/KDV.COM", dos_image);
      f.host.add_program("/usr/bin/emu.bat");
      f.host.add_program("/c/KDV/KDV");  // never reached
      const LaunchReport r =
          launch_program(f.host, "C:\\KDV\\KDV", tail, here_of(f.host), f.setting(command), mode);
      // Not bad_runner, because the template itself parses and the runner is found. The reason
      // stands in ended.error, and the executable KDV is not tried.
      EXPECT_EQ(r.result, LaunchReport::not_started) << command;
      EXPECT_EQ(r.ended.error.kind, HostError::not_quotable) << command;
      EXPECT_TRUE(f.host.launches.empty()) << command;
      EXPECT_EQ(f.host.open_files(), 0) << command;
    }
  }
}

TEST(LaunchProgram, TheHostFitsARunnersTailUnlessTheRunnerIsABatchFile) {
  // Byte 0x9D (U+00A5) is what the host's code page would change.
  const std::string tail = " Ann \x9d x";
  for (const LaunchMode mode : {LaunchMode::start, LaunchMode::check}) {
    WindowsRun f;
    // Tells the fake which bytes its code page cannot carry; the code page number below is simply
    // handed back in the report.
    f.host.tail_unfit = "\x9d";
    f.host.tail_code_page = 932;
    f.host.add_file("/c/KDV/KDV.COM", dos_image);
    const LaunchReport r = launch_program(f.host, "C:\\KDV\\KDV", tail, here_of(f.host),
                                          f.setting("emu \"{program}{tail}\""), mode);
    EXPECT_EQ(std::string(r.runner_tail), " Ann _ x");
    EXPECT_EQ(r.runner_tail_fit.changed, 1u);
    EXPECT_EQ(r.runner_tail_fit.code_page, 932u);
    // The fitted tail must be the one built into argv, and a check must show the same words as a
    // start, hence both modes.
    ASSERT_EQ(r.runner_argv.count, 2u);
    EXPECT_STREQ(r.runner_argv.argv[1], "KDV.COM Ann _ x");
  }
  // A batch file runner's tail is masked for its interpreter instead.
  WindowsRun f;
  f.host.tail_unfit = "\x9d";
  f.host.add_file("/c/KDV/KDV.COM", dos_image);
  f.host.add_program("/usr/bin/emu.bat");
  const LaunchReport r = f.launch_kdv(f.setting("emu.bat \"{program}{tail}\""), tail);
  ASSERT_EQ(r.result, LaunchReport::started);
  // Nothing in this tail means anything to a batch interpreter, so the mask leaves it alone. The
  // 0x9d byte surviving shows that the host's fit was not applied, and its count of changes stays
  // zero.
  EXPECT_EQ(std::string(r.runner_tail), tail);
  EXPECT_EQ(r.runner_tail_fit.changed, 0u);
}

TEST(LaunchProgram, ProgramThatCannotBeHeldIsNotStarted) {
  // Another process has it open for writing.
  WindowsRun f;
  f.host.add_program("/c/KDV/KDV.COM", pe_exe);
  // Makes the hold on this file fail. Before a program is chosen, that only moves the launch on to
  // the next candidate, KDV.exe.
  f.host.cannot_hold.insert("/c/KDV/KDV.COM");
  f.host.add_program("/c/KDV/KDV.exe", pe_exe);
  const LaunchReport r = f.launch_kdv(f.setting(nullptr));
  EXPECT_EQ(r.result, LaunchReport::started);
  EXPECT_EQ(f.started(), (std::vector<std::string>{"/c/KDV/KDV.exe"}));
  ASSERT_EQ(r.passed_over_count, 1u);
  EXPECT_EQ(r.passed_over[0].why.kind, HostError::denied);
  // The same reason appears in both lists: looked covers the candidates examined, passed_over
  // those given up.
  EXPECT_EQ(r.looked[0].why.kind, HostError::denied);
  // A runner that cannot be held starts nothing.
  WindowsRun g;
  // By the time the runner is held the DOS program is already chosen, so a failure ends the launch
  // as not_started instead of passing over a candidate.
  g.host.add_file("/c/KDV/KDV.COM", dos_image);
  g.host.cannot_hold.insert("/usr/bin/emu");
  const LaunchReport runner = g.launch_kdv(g.setting("emu {program}"));
  EXPECT_EQ(runner.result, LaunchReport::not_started);
  EXPECT_EQ(runner.ended.error.kind, HostError::denied);
  EXPECT_TRUE(g.host.launches.empty());
  EXPECT_EQ(g.host.open_files(), 0);
}

TEST(RunnerSettingOf, FromTheEnvironmentEmptyIsUnset) {
  // A bare host is enough, since only the environment is read and nothing is launched.
  FakeHost host;
  RunnerSetting s = runner_setting_of(host);
  EXPECT_STREQ(s.command, "");
  EXPECT_STREQ(s.log, "");
  host.environment_values[runner_setting] = "";
  host.environment_values[runner_log_setting] = "";
  s = runner_setting_of(host);
  EXPECT_STREQ(s.command, "");
  EXPECT_STREQ(s.log, "");
  host.environment_values[runner_setting] = "emu {program}";
  host.environment_values[runner_log_setting] = "/var/log/emu.log";
  s = runner_setting_of(host);
  EXPECT_STREQ(s.command, "emu {program}");
  EXPECT_STREQ(s.log, "/var/log/emu.log");
  EXPECT_FALSE(s.command_too_long);
  EXPECT_FALSE(s.log_too_long);
  // The longest values that fit, and one byte more.
  for (std::size_t extra : {std::size_t{0}, std::size_t{1}}) {
    // With extra at 0 each value is one byte shorter than its array and leaves room for the
    // terminator; with 1 it no longer fits and the flag is set. The log's leading slash counts,
    // hence the - 2 on its line.
    host.environment_values[runner_setting] = std::string(runner_template_size - 1 + extra, 'e');
    host.environment_values[runner_log_setting] =
        "/" + std::string(host_path_size - 2 + extra, 'l');
    s = runner_setting_of(host);
    EXPECT_EQ(s.command_too_long, extra == 1);
    EXPECT_EQ(s.log_too_long, extra == 1);
  }
}

TEST(LaunchProgram, CheckLooksAtEveryCandidateAndStartsNothing) {
  // The same files stand behind each row. With a runner KDV.COM is chosen although it may not be
  // executed; without one it is passed over and the check settles on KDV. An unusable runner gives
  // the same result as in a start.
  struct Case {
    const char* command;
    const char* log;
    LaunchReport::Result result;
    const char* program;
    bool through_runner;
  } cases[] = {
      {"emu {program}{tail}", "/var/log/emu.log", LaunchReport::can_start, "/c/KDV/KDV.COM", true},
      {nullptr, nullptr, LaunchReport::can_start, "/c/KDV/KDV", false},
      {"emu \"{program}", nullptr, LaunchReport::bad_runner, "/c/KDV/KDV.COM", true},
      {"emu", "/var/none/emu.log", LaunchReport::bad_runner_log, "/c/KDV/KDV.COM", true},
  };
  for (const Case& c : cases) {
    RunnerRun f;
    f.host.add_file("/c/KDV/KDV.COM", dos_image);  // not executable
    f.host.add_program("/c/KDV/KDV");
    f.host.add_dir("/var/log");
    const LaunchReport r = launch_program(f.host, "C:\\KDV\\KDV", " Bob >X", here_of(f.host),
                                          f.setting(c.command, c.log), LaunchMode::check);
    const char* what = c.command != nullptr ? c.command : "(no runner)";
    EXPECT_EQ(r.result, c.result) << what;
    EXPECT_STREQ(r.program.path, c.program) << what;
    EXPECT_EQ(r.through_runner, c.through_runner) << what;
    EXPECT_TRUE(f.host.launches.empty()) << what;
    // A start would create this file. A check may resolve the log's place but must leave the disk
    // as it was.
    EXPECT_FALSE(f.host.has_file("/var/log/emu.log")) << what;
    EXPECT_EQ(f.host.open_files(), 0) << what;
  }
  // A candidate the host would refuse is passed over as a start would.
  RunnerRun g;
  g.host.add_program("/c/KDV/KDV.COM", dos_image);
  g.host.refused.insert("/c/KDV/KDV.COM");
  g.host.add_program("/c/KDV/KDV");
  const LaunchReport refused =
      launch_program(g.host, "C:\\KDV\\KDV", " x", here_of(g.host), {}, LaunchMode::check);
  EXPECT_EQ(refused.result, LaunchReport::can_start);
  EXPECT_STREQ(refused.program.path, "/c/KDV/KDV");
  EXPECT_EQ(refused.looked[0].why.kind, HostError::refused);
  EXPECT_TRUE(g.host.launches.empty());
  RunnerRun f;
  f.host.add_file("/c/KDV/KDV.COM", dos_image);
  f.host.add_program("/c/KDV/KDV", elf);
  const LaunchReport r = launch_program(f.host, "C:\\KDV\\KDV", " Bob >X", here_of(f.host),
                                        f.setting("emu {program}{tail}"), LaunchMode::check);
  EXPECT_EQ(std::vector<std::string>(r.runner_argv.argv, r.runner_argv.argv + r.runner_argv.count),
            (std::vector<std::string>{"/usr/bin/emu", "KDV.COM Bob _X"}));
  // KDV.COM would already be chosen, yet the check goes on and records the other two, so that the
  // report shows what stands behind the choice.
  ASSERT_EQ(r.looked_count, 3u);
  EXPECT_STREQ(r.looked[0].path, "/c/KDV/KDV.COM");
  EXPECT_TRUE(r.looked[0].through_runner);
  EXPECT_EQ(r.looked[0].kind, ProgramKind::dos_image);
  EXPECT_FALSE(r.looked[1].found);
  EXPECT_EQ(r.looked[1].why.kind, HostError::missing);
  EXPECT_TRUE(r.looked[2].found);
  EXPECT_FALSE(r.looked[2].through_runner);
  // No reason is given for a candidate that could start by itself, even though an earlier one was
  // chosen.
  EXPECT_FALSE(r.looked[2].why.failed());
}

TEST(LaunchProgram, StartLooksAtTheCandidatesUpToTheOneStarted) {
  RunnerRun f;
  f.host.add_program("/c/KDV/KDV.COM", dos_image);
  f.host.refused.insert("/c/KDV/KDV.COM");
  f.host.add_program("/c/KDV/KDV.exe", pe_exe);
  f.host.add_program("/c/KDV/KDV");
  const LaunchReport r = f.launch_kdv(f.setting(nullptr));
  EXPECT_EQ(r.result, LaunchReport::started);
  // KDV.COM is refused and KDV.exe starts, so the executable KDV is never looked at. This is where
  // a start differs from a check, which would list three.
  ASSERT_EQ(r.looked_count, 2u);
  EXPECT_EQ(r.looked[0].why.kind, HostError::refused);
  EXPECT_EQ(r.looked[1].kind, ProgramKind::windows_pe);
  EXPECT_FALSE(r.looked[1].why.failed());
  EXPECT_EQ(f.started(), (std::vector<std::string>{"/c/KDV/KDV.exe"}));
}

TEST(LaunchProgram, OnlyTrustedProgramsStart) {
  // An untrusted candidate is passed over as one that may not be executed.
  LaunchRun f;
  f.host.add_program("/c/G/KDV.COM");
  f.host.add_program("/c/G/KDV");
  f.host.untrusted.insert("/c/G/KDV.COM");
  LaunchReport r = f.launch("C:\\G\\KDV");
  ASSERT_EQ(r.result, LaunchReport::started);
  EXPECT_STREQ(r.program.path, "/c/G/KDV");
  // The untrusted KDV.COM and the missing KDV.exe come before KDV, which makes two.
  ASSERT_EQ(r.passed_over_count, 2u);
  EXPECT_EQ(r.passed_over[0].why.kind, HostError::untrusted);
  // A DOS program for the runner, which needs no execute bit, is held to it too.
  RunnerRun g;
  g.host.add_file("/c/KDV/KDV.COM", dos_image);
  g.host.untrusted.insert("/c/KDV/KDV.COM");
  r = g.launch_kdv(g.setting(emu_template));
  EXPECT_EQ(r.result, LaunchReport::no_program);
  // The candidate is turned down before the runner is brought in, so the report names no runner,
  // and with no other file present the result is no_program.
  EXPECT_FALSE(r.through_runner);
  EXPECT_EQ(r.looked[0].why.kind, HostError::untrusted);
  EXPECT_TRUE(g.host.launches.empty());
  // So is the runner, named by its path or found on PATH.
  for (const char* command : {"/usr/bin/emu {program}", "emu {program}"}) {
    RunnerRun h;
    h.host.add_file("/c/KDV/KDV.COM", dos_image);
    h.host.untrusted.insert("/usr/bin/emu");
    r = h.launch_kdv(h.setting(command));
    // The exact result is left open here; what is required is that neither way of naming the
    // runner leads to a start.
    EXPECT_NE(r.result, LaunchReport::started) << command;
    EXPECT_TRUE(h.host.launches.empty()) << command;
  }
}

}  // namespace
}  // namespace zentu
