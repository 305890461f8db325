#include "run/location.hpp"

#include <gtest/gtest.h>

#include <string>

#include "run/fake_run.hpp"

namespace zentu {
namespace {

TEST(SplitPath, FourParts) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  } cases[] = {
      {"C:\\KDV\\GAME.EXE", "\\KDV\\", "GAME", ".EXE"},
      {"C:\\BBS\\BULLETIN\\STANDINGS1.ANSI", "\\BBS\\BULLETIN\\", "STANDING", ".ANS"},
      {"C:\\KDV.DIR\\GAME", "\\KDV.DIR\\", "GAME", ""},
      {"D:\\GAME.EXE", "\\", "GAME", ".EXE"},
      {"GAME.EXE", "", "GAME", ".EXE"},
      {"kdv/bull/x.txt", "kdv/bull/", "x", ".txt"},
      {"C:", "", "", ""},
      {"", "", "", ""},
      {"C:\\A\\.profile", "\\A\\", "", ".pro"},
  };
  for (const Case& c : cases) {
    PathParts p;
    split_path(c.path, p);
    EXPECT_STREQ(p.directory, c.directory) << c.path;
    EXPECT_STREQ(p.name, c.name) << c.path;
    EXPECT_STREQ(p.extension, c.extension) << c.path;
  }
  PathParts p;
  std::string long_dir = "C:\\" + std::string(200, 'd') + "\\F.X";
  split_path(long_dir.c_str(), p);
  EXPECT_EQ(std::string(p.directory), "\\" + std::string(128, 'd'));
}

TEST(DrivePrefix, CToZOnly) {
  EXPECT_EQ(drive_prefix_number("C:\\x"), 3);
  EXPECT_EQ(drive_prefix_number("c:\\x"), 3);
  EXPECT_EQ(drive_prefix_number("z:"), 26);
  EXPECT_EQ(drive_prefix_number("A:\\x"), 0);
  EXPECT_EQ(drive_prefix_number("b:\\x"), 0);
  EXPECT_EQ(drive_prefix_number("\\x"), 0);
  EXPECT_EQ(drive_prefix_number("C"), 0);
  EXPECT_EQ(drive_prefix_number("1:"), 0);
}

TEST(Location, EnterSetsDriveDirectoryAndBareName) {
  FakeRun f;
  f.host.map(4, "/d");
  f.host.add_dir("/d/Bull");
  save_location(*f.run);
  EXPECT_EQ(f.run->location.saved_drive, 3);
  EXPECT_STREQ(f.run->location.saved_directory, "C:\\BBS\\NODE1");

  enter_location(*f.run, "d:\\BULL\\RANKS.ANSI");
  EXPECT_EQ(f.run->location.location_drive, 4);
  EXPECT_EQ(f.host.current_drive(), 4);
  EXPECT_EQ(f.host.working(), "/d/Bull");
  EXPECT_STREQ(f.run->location.bare_file_name, "RANKS.ANS");

  // Without a recognised prefix the drive of the last one stays.
  f.host.add_dir("/d/Other");
  enter_location(*f.run, "A:\\Other\\x");
  EXPECT_EQ(f.host.working(), "/d/Other");
}

TEST(Location, FirstPathWithoutPrefixSelectsC) {
  FakeRun f;
  f.host.map(4, "/d");
  f.host.add_dir("/d/KDV");
  f.host.start(4, "");
  save_location(*f.run);
  enter_location(*f.run, "\\KDV\\GAME");
  EXPECT_EQ(f.host.current_drive(), 3);
  EXPECT_EQ(f.host.working(), "/c/KDV");
}

TEST(Location, PathThatCannotBeEnteredEndsTheRunThroughTheRestore) {
  for (const char* path : {"D:\\GAME.EXE", "GAME.EXE", "C:\\NOWHERE\\GAME", ""}) {
    FakeRun f;
    save_location(*f.run);
    EXPECT_EQ(f.exit_code([&] { enter_location(*f.run, path); }), 0) << path;
    EXPECT_EQ(f.host.console, message_bad_path);
    EXPECT_EQ(f.host.working(), "/c/BBS/NODE1");
  }
}

TEST(Location, FailedRestoreExitsWithThree) {
  FakeRun f;
  save_location(*f.run);
  enter_location(*f.run, "C:\\KDV\\GAME");
  f.host.remove_dir("/c/BBS/NODE1");
  EXPECT_EQ(f.exit_code([&] { restore_and_exit(*f.run); }), 3);
  EXPECT_EQ(f.host.console, message_no_restore);
}

TEST(Location, UnreadableStartExitsWithTwo) {
  FakeHost host;  // nothing mapped: no current directory
  auto run = std::make_unique<RunState>(host);
  try {
    save_location(*run);
    FAIL();
  } catch (const FakeExit& e) {
    EXPECT_EQ(e.code, 2);
  }
  EXPECT_EQ(host.console, message_no_directory);

  FakeRun f;
  f.host.problem("ZENTU_DRIVES: entry \"x\" is not of the form L=DIR");
  EXPECT_EQ(f.exit_code([&] { save_location(*f.run); }), 2);
  EXPECT_EQ(f.host.console, "ZENTU_DRIVES: entry \"x\" is not of the form L=DIR\n");
}

TEST(Location, SavedDirectoryLongerThan143Fails) {
  FakeRun f;
  std::string deep = "BBS/" + std::string(139, 'n');  // "C:\" + 143 characters
  f.host.add_dir("/c/" + deep);
  f.host.start(3, deep);
  EXPECT_EQ(f.exit_code([&] { save_location(*f.run); }), 2);
}

}  // namespace
}  // namespace zentu
