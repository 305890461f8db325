/*
 * Runs end_run on a FakeRun and checks what a caller can see of the ending: the console text, the
 * exit code, the working directory, the waits and the files left open. Most tests walk a table of
 * stops and build a new FakeRun for each row. save_location has to come before enter_location,
 * because the restore needs the saved place to go back to.
 */
#include "run/run_end.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/fake_run.hpp"
#include "run/usage_text.hpp"

namespace zentu {
namespace {

TEST(EndRun, EachStopItsMessageRestoreAndCode) {
  struct Case {
    Stop stop;
    bool saved;
    std::string console;
    int code;
    bool restored;
  } cases[] = {
      {Stop::none, true, "", 0, true},
      {Stop::quiet, true, "", 4, true},
      {Stop::bad_path, true, message_bad_path, 4, true},
      {Stop::game_path, true, message_bad_path, 4, true},
      {Stop::long_usage, false, std::string(long_usage_text), 1, false},
      {Stop::short_usage, false, std::string(short_usage_text), 1, false},
      {Stop::no_directory, false, message_no_directory, 2, false},
  };
  // A new FakeRun for each row keeps console text and the working directory of one stop out of the
  // next. Entering C:\KDV\KDV leaves the run in /c/KDV, the last part being the program's name.
  for (const Case& c : cases) {
    FakeRun f;
    ASSERT_TRUE(save_location(f.host, f.location));
    ASSERT_TRUE(enter_location(f.host, f.location, "C:\\KDV\\KDV"));
    // With nullptr for the location there is nothing to restore, so those rows stay in /c/KDV.
    EXPECT_EQ(end_run(f.host, c.saved ? &f.location : nullptr, c.stop), c.code);
    EXPECT_EQ(f.host.console, c.console);
    EXPECT_EQ(f.host.working(), c.restored ? "/c/BBS/NODE1" : "/c/KDV");
  }
}

// A failure counts just where the code would be 0: none gives 4, while long_usage keeps 1 and
// no_directory keeps 2.
TEST(EndRun, AFailureTurnsTheNormalEndIntoFourButNotAnotherCode) {
  struct Case {
    Stop stop;
    bool failed;
    int code;
  } cases[] = {
      {Stop::none, false, 0},        {Stop::none, true, 4},         {Stop::long_usage, true, 1},
      {Stop::no_directory, true, 2}, {Stop::check_sound, false, 0},
  };
  for (const Case& c : cases) {
    FakeRun f;
    ASSERT_TRUE(save_location(f.host, f.location));
    RunFailures failures;
    if (c.failed) failures.add(RunFailures::output);
    const bool saved = c.stop == Stop::none || c.stop == Stop::check_sound;
    EXPECT_EQ(end_run(f.host, saved ? &f.location : nullptr, c.stop, nullptr, &failures), c.code);
  }
}

// Only a usage text and the game's incorrect path wait, for ZENTU_LINGER
// seconds (default 2); a bad value keeps the default and is logged.
TEST(EndRun, AShownFailureThatStartedNoGameLingers) {
  struct Case {
    Stop stop;
    const char* setting;  // nullptr: unset
    std::vector<unsigned> lingered;
  } cases[] = {
      {Stop::long_usage, nullptr, {2000}},
      {Stop::short_usage, "1", {1000}},
      {Stop::game_path, "30", {30000}},
      {Stop::game_path, "0", {}},
      {Stop::long_usage, "x", {2000}},
      {Stop::bad_path, nullptr, {}},
      {Stop::none, "5", {}},
      {Stop::quiet, "5", {}},
      {Stop::help, "5", {}},
      {Stop::version, "5", {}},
      {Stop::check_sound, "5", {}},
      {Stop::check_problems, "5", {}},
      {Stop::no_directory, "5", {}},
      {Stop::drive_map, "5", {}},
  };
  for (const Case& c : cases) {
    FakeRun f;
    if (c.setting) f.host.environment_values["ZENTU_LINGER"] = c.setting;
    ASSERT_TRUE(save_location(f.host, f.location));
    const bool saved = c.stop != Stop::long_usage && c.stop != Stop::short_usage;
    end_run(f.host, saved ? &f.location : nullptr, c.stop);
    EXPECT_EQ(f.host.lingered, c.lingered)
        << static_cast<int>(c.stop) << " " << (c.setting ? c.setting : "(unset)");
  }
}

// Both the bad path and the failure kind ask for 4, yet the failed restore answers 3, and both
// messages appear in order.
TEST(EndRun, FailedRestoreExitsWithThreeAndOpenFilesAreClosed) {
  FakeRun f;
  ASSERT_TRUE(save_location(f.host, f.location));
  ASSERT_TRUE(enter_location(f.host, f.location, "C:\\KDV\\KDV"));
  Place place;
  HostDirectory here;
  ASSERT_TRUE(f.host.find_directory("", here));
  ASSERT_TRUE(f.host.place_as_given(here, "NEW.ANS", place));
  ASSERT_NE(f.host.open_replacement(place).file, no_file);
  // Removed after it was saved and left, so that going back fails.
  f.host.remove_dir("/c/BBS/NODE1");
  RunFailures failures;
  failures.add(RunFailures::game);
  EXPECT_EQ(end_run(f.host, &f.location, Stop::bad_path, nullptr, &failures), 3);
  EXPECT_EQ(f.host.console, std::string(message_bad_path) + message_no_restore);
  EXPECT_EQ(f.host.open_files(), 0);
  // The replacement was still open at the end, so closing it must not leave NEW.ANS behind.
  EXPECT_FALSE(f.host.has_file("/c/KDV/NEW.ANS"));
}

}  // namespace
}  // namespace zentu
