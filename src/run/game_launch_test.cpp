/*
 * Checks the command tail's exact text and length, then launches the game on the in-memory host
 * and compares the recorded argument list and directory. The launch tests enter C:\KDV first,
 * because launch_game works from the current directory. Those with a runner read its setting
 * before entering.
 */
#include "run/game_launch.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "run/fake_run.hpp"

namespace zentu {
namespace {

void set(char* field, const std::string& value) { std::strcpy(field, value.c_str()); }

// Each tail built here also has its returned length checked against its terminator.
std::string tail_of(const LaunchArgs& a) {
  CommandTail tail;
  const std::size_t n = build_command_tail(a, tail);
  EXPECT_EQ(n, std::strlen(tail));
  return tail;
}

TEST(CommandTail, SevenValuesEachAfterABlank) {
  LaunchArgs a;
  set(a.path, "C:\\KDV\\KDV");
  set(a.option, "/C");
  set(a.baud, "38400");
  set(a.port, "1");
  set(a.time, "60");
  set(a.first, "John Smith");
  // The drop-file form: last and extra empty, so the tail ends in two blanks.
  EXPECT_EQ(tail_of(a), " /C 38400 1 60 John Smith  ");
  // Seven empty values leave just their seven blanks.
  EXPECT_EQ(tail_of(LaunchArgs{}), "       ");
  // Every field full: the longest tail there is.
  LaunchArgs full;
  set(full.option, std::string(option_chars, 'o'));
  set(full.baud, std::string(baud_chars, 'b'));
  set(full.port, std::string(port_chars, 'p'));
  set(full.time, std::string(time_chars, 't'));
  set(full.first, std::string(first_chars, 'f'));
  set(full.last, std::string(last_chars, 'l'));
  set(full.extra, std::string(extra_chars, 'e'));
  EXPECT_EQ(tail_of(full).size(), full_tail_chars);
}

TEST(LaunchGame, StartsThePathFromTheCurrentDirectoryWithTheWordsOfTheTail) {
  FakeRun f;
  f.host.add_program("/c/KDV/KDV.EXE");
  ASSERT_TRUE(save_location(f.host, f.location));
  // FakeRun starts in C:\BBS\NODE1, so the directory expected below comes from this step.
  ASSERT_TRUE(enter_location(f.host, f.location, "C:\\KDV\\KDV"));
  LaunchArgs a;
  set(a.path, "C:\\KDV\\KDV");
  set(a.option, "/C");
  set(a.first, "Bob Lee");
  EXPECT_EQ(launch_game(f.host, a, {}).result, LaunchReport::started);
  ASSERT_EQ(f.host.launches.size(), 1u);
  // The path has no extension, yet KDV.EXE is found. The blanks of the empty values make no empty
  // words, and the single field "Bob Lee" arrives as two.
  EXPECT_EQ(f.host.launches[0].argv,
            (std::vector<std::string>{"/c/KDV/KDV.EXE", "/C", "Bob", "Lee"}));
  EXPECT_EQ(f.host.launches[0].dir, "/c/KDV");
}

TEST(LaunchGame, RunnerFromTheEnvironmentAndACheckThatStartsNothing) {
  FakeRun f;
  f.host.add_file("/c/KDV/KDV.COM", std::string("\xb4\x4c\xcd\x21"));
  f.host.add_program("/usr/bin/emu");
  f.host.environment_values["PATH"] = "/usr/bin";
  f.host.environment_values["ZENTU_RUNNER"] = "emu {dosdir}\\{program}{tail}";
  const RunnerSetting runner = runner_setting_of(f.host);
  ASSERT_TRUE(save_location(f.host, f.location));
  ASSERT_TRUE(enter_location(f.host, f.location, "C:\\KDV\\KDV"));
  LaunchArgs a;
  set(a.path, "C:\\KDV\\KDV");
  set(a.option, "/C");
  set(a.first, "Bob>X");
  // The check runs before the start, so an empty launch record shows that it started nothing.
  const LaunchReport checked = check_game_launch(f.host, a, runner);
  EXPECT_EQ(checked.result, LaunchReport::can_start);
  EXPECT_TRUE(f.host.launches.empty());
  EXPECT_EQ(launch_game(f.host, a, runner).result, LaunchReport::started);
  ASSERT_EQ(f.host.launches.size(), 1u);
  // Four blanks follow /C: one each for the empty baud, port and time, and one before the name.
  // The two at the end belong to last and extra. The runner gets path and tail as one argument,
  // with > turned into _.
  EXPECT_EQ(f.host.launches[0].argv,
            (std::vector<std::string>{"/usr/bin/emu", "C:\\KDV\\KDV.COM /C    Bob_X  "}));
}

TEST(LaunchGame, AHandleTheHostRefusesIsNoSocketForTheRunner) {
  FakeRun f;
  f.host.add_file("/c/KDV/KDV.COM", std::string("\xb4\x4c\xcd\x21"));
  f.host.add_program("/usr/bin/emu");
  f.host.environment_values["PATH"] = "/usr/bin";
  f.host.environment_values["ZENTU_RUNNER"] = "emu -socket {socket} {program}";
  const RunnerSetting runner = runner_setting_of(f.host);
  ASSERT_TRUE(save_location(f.host, f.location));
  ASSERT_TRUE(enter_location(f.host, f.location, "C:\\KDV\\KDV"));
  LaunchArgs a;
  set(a.path, "C:\\KDV\\KDV");
  // Three bytes, so the terminator is copied along with the two digits.
  std::memcpy(a.socket, "68", 3);
  // The accepted handle goes first and proves that the runner setting works; the second pass
  // changes nothing but the flag.
  for (const bool refused : {false, true}) {
    a.socket_refused = refused;
    // Without this the first pass's launch would still be on record when the refused pass expects
    // none.
    f.host.launches.clear();
    const LaunchReport r = launch_game(f.host, a, runner);
    if (!refused) {
      EXPECT_EQ(r.result, LaunchReport::started);
      ASSERT_EQ(f.host.launches.size(), 1u);
      EXPECT_EQ(f.host.launches[0].argv,
                (std::vector<std::string>{"/usr/bin/emu", "-socket", "68", "KDV.COM"}));
      continue;
    }
    // The socket field still holds 68 here, so the flag alone causes the refusal.
    EXPECT_EQ(r.result, LaunchReport::bad_runner);
    EXPECT_EQ(r.runner_problem, RunnerProblem::socket_refused);
    EXPECT_TRUE(f.host.launches.empty());
  }
}

}  // namespace
}  // namespace zentu
