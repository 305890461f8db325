#include "run/location.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
    const PathParts p = split_path(c.path);
    EXPECT_STREQ(p.directory, c.directory) << c.path;
    EXPECT_STREQ(p.name, c.name) << c.path;
    EXPECT_STREQ(p.extension, c.extension) << c.path;
  }
  // Parts around their limits: directory_part_chars - 1 .. + 2 and the same
  // for the name and the extension. A directory part keeps one character
  // more than its limit (a final separator past it) and tells its whole
  // length.
  for (std::size_t n = directory_part_chars - 1; n <= directory_part_chars + 2; ++n) {
    const std::string dir = "\\" + std::string(n - 2, 'd') + "\\";  // n characters
    const PathParts p = split_path(("C:" + dir + "F.X").c_str());
    EXPECT_EQ(std::string(p.directory), dir.substr(0, directory_part_chars + 1)) << n;
    EXPECT_EQ(p.directory_length, n);
  }
  for (std::size_t n = name_part_chars - 2; n <= name_part_chars + 1; ++n) {
    const std::string ext = "." + std::string(n - 1, 'e');  // n characters
    const PathParts p = split_path(("C:\\D\\" + std::string(n, 'n') + ext).c_str());
    EXPECT_EQ(std::string(p.name), std::string(std::min(n, name_part_chars), 'n')) << n;
    EXPECT_EQ(std::string(p.extension), ext.substr(0, extension_part_chars)) << n;
  }
}

TEST(SplitPath, DirectoryPartLimitBeforeItsFinalSeparator) {
  struct Case {
    std::string directory;
    bool too_long;
  } cases[] = {
      {"\\" + std::string(128, 'A') + "\\", false},  // 130, 129 before the separator
      {"/" + std::string(128, 'A') + "/", false},
      {"\\" + std::string(129, 'A') + "\\", true},    // 131, 130 before it
      {"\\" + std::string(128, 'A') + "\\\\", true},  // only one separator is not counted
      {"\\", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(directory_part_too_long(split_path(("D:" + c.directory + "KDV").c_str())), c.too_long)
        << c.directory.size();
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
  ASSERT_TRUE(save_location(f.host, f.location));
  EXPECT_EQ(f.location.saved_drive, 3);
  EXPECT_STREQ(f.location.saved_directory, "C:\\BBS\\NODE1");

  ASSERT_TRUE(enter_location(f.host, f.location, "d:\\BULL\\RANKS.ANSI"));
  EXPECT_EQ(f.location.location_drive, 4);
  EXPECT_EQ(f.host.current_drive(), 4);
  EXPECT_EQ(f.host.working(), "/d/Bull");
  EXPECT_STREQ(f.location.bare_file_name, "RANKS.ANS");

  // Without a recognised prefix the drive of the last one stays.
  f.host.add_dir("/d/Other");
  ASSERT_TRUE(enter_location(f.host, f.location, "A:\\Other\\x"));
  EXPECT_EQ(f.host.working(), "/d/Other");

  ASSERT_TRUE(restore_location(f.host, f.location));
  EXPECT_EQ(f.host.current_drive(), 3);
  EXPECT_EQ(f.host.working(), "/c/BBS/NODE1");
}

TEST(Location, FirstPathWithoutPrefixSelectsC) {
  FakeRun f;
  f.host.map(4, "/d");
  f.host.add_dir("/d/KDV");
  f.host.start(4, "");
  ASSERT_TRUE(save_location(f.host, f.location));
  ASSERT_TRUE(enter_location(f.host, f.location, "\\KDV\\GAME"));
  EXPECT_EQ(f.host.current_drive(), 3);
  EXPECT_EQ(f.host.working(), "/c/KDV");
}

TEST(Location, PathsThatCannotBeEntered) {
  for (const char* path : {"D:\\GAME.EXE", "GAME.EXE", "C:\\NOWHERE\\GAME", ""}) {
    FakeRun f;
    ASSERT_TRUE(save_location(f.host, f.location));
    EXPECT_FALSE(enter_location(f.host, f.location, path)) << path;
    EXPECT_EQ(f.host.working(), "/c/BBS/NODE1");
  }
}

TEST(Location, ADriveThatIsNotThereIsNoLocation) {
  // Only D: mapped: C:\KDV is not D:\KDV, named by its prefix or kept as the
  // location drive for a path without one (or with A: or B:).
  for (const char* path : {"C:\\KDV\\KDV", "\\KDV\\KDV", "A:\\KDV\\KDV", "Q:\\KDV\\X"}) {
    FakeHost host;
    host.map(4, "/d");
    host.add_dir("/d/KDV");
    host.start(4, "");
    Location location;
    ASSERT_TRUE(save_location(host, location));
    EXPECT_FALSE(enter_location(host, location, path)) << path;
    EXPECT_EQ(host.current_drive(), 4) << path;
    EXPECT_EQ(host.working(), "/d") << path;
  }
}

TEST(Location, ALongDirectoryPartIsNeverCut) {
  // The game's directory of 129 characters below a parent of 1: a part that
  // only loses its final separator enters it; one character more is refused
  // instead of entering the parent.
  const std::string deep(128, 'K');
  for (const std::string& part : {"\\" + deep + "\\", "\\" + deep + "K\\"}) {
    FakeRun f;
    f.host.add_dir("/c/" + deep);
    f.host.add_dir("/c/" + deep + "K");
    ASSERT_TRUE(save_location(f.host, f.location));
    const bool fits = part.size() == 130;
    EXPECT_EQ(enter_location(f.host, f.location, ("C:" + part + "KDV").c_str()), fits);
    EXPECT_EQ(f.host.working(), fits ? "/c/" + deep : "/c/BBS/NODE1");
  }
}

TEST(Location, SavedDirectoryAroundItsLimit) {
  // "C:\" and n characters: saved_directory_chars - 1 .. + 2 in all.
  for (std::size_t n = saved_directory_chars - 4; n <= saved_directory_chars - 1; ++n) {
    FakeRun f;
    const std::string deep = "BBS/" + std::string(n - 4, 'n');  // n characters
    f.host.add_dir("/c/" + deep);
    f.host.start(3, deep);
    EXPECT_EQ(save_location(f.host, f.location), 3 + n <= saved_directory_chars) << n;
  }
  FakeHost nothing;  // nothing mapped: no current directory
  Location location;
  EXPECT_FALSE(save_location(nothing, location));
}

}  // namespace
}  // namespace zentu
