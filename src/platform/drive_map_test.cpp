// Tests of reading the ZENTU_DRIVES drive map (the text alone; each host's
// tests check the directories).
#include "platform/drive_map.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zentu {
namespace {

// Copies by length because the span is not terminated: read as a C string, the first directory of
// "C=/srv/bbs/a,D=/" would run on to "/srv/bbs/a,D=/".
std::string dir_of(const DriveMapEntry& e) { return std::string(e.dir, e.dir_length); }

TEST(DriveMapText, KeepsTheDirectoryAsWritten) {
  DriveMap map;
  char problem[drive_map_problem_size];
  ASSERT_TRUE(parse_drive_map("C=/srv/bbs/a,D=/", &map, problem, sizeof problem));
  ASSERT_EQ(map.count, 2);
  EXPECT_EQ(map.entries[0].drive, 3);
  EXPECT_EQ(dir_of(map.entries[0]), "/srv/bbs/a");
  EXPECT_EQ(map.entries[1].drive, 4);
  EXPECT_EQ(dir_of(map.entries[1]), "/");
}

// Null and "" must both take the default entry. The problem buffer starts as "x" so that the test
// can tell a cleared line from one that was never touched.
TEST(DriveMapText, UnsetOrEmptyIsDriveCAtTheRoot) {
  for (const char* setting : {static_cast<const char*>(nullptr), ""}) {
    DriveMap map;
    char problem[drive_map_problem_size] = "x";
    ASSERT_TRUE(parse_drive_map(setting, &map, problem, sizeof problem));
    EXPECT_STREQ(problem, "");
    ASSERT_EQ(map.count, 1);
    EXPECT_EQ(map.entries[0].drive, 3);
    EXPECT_EQ(dir_of(map.entries[0]), "/");
  }
}

// Each line is compared in full, so rewording a complaint means changing this table too. Only the
// offending entry is quoted, as typed: "c=/srv/a" keeps its small letter while the complaint says
// C:. Empty entries have no text to quote and are named by position, counted from 1.
TEST(DriveMapText, NamesTheMalformedEntry) {
  struct Case {
    const char* setting;
    const char* want;
  } cases[] = {
      {"C=/,Q:/x", "ZENTU_DRIVES: entry \"Q:/x\" is not of the form L=DIR"},
      {"CD=/", "ZENTU_DRIVES: entry \"CD=/\" does not start with one drive letter A to Z"},
      {"1=/", "ZENTU_DRIVES: entry \"1=/\" does not start with one drive letter A to Z"},
      {"=/", "ZENTU_DRIVES: entry \"=/\" does not start with one drive letter A to Z"},
      {" C=/", "ZENTU_DRIVES: entry \" C=/\" does not start with one drive letter A to Z"},
      {"C=/,D=/,c=/srv/a", "ZENTU_DRIVES: entry \"c=/srv/a\" maps drive C: a second time"},
      {"C=bbs", "ZENTU_DRIVES: entry \"C=bbs\" does not give an absolute directory"},
      {"C=", "ZENTU_DRIVES: entry \"C=\" does not give an absolute directory"},
      {"C=/,,D=/", "ZENTU_DRIVES: entry 2 is empty"},
      {",C=/", "ZENTU_DRIVES: entry 1 is empty"},
      {"C=/,", "ZENTU_DRIVES: entry 2 is empty"},
      // A Windows directory is no absolute directory on POSIX.
      {"C=D:\\BBS", "ZENTU_DRIVES: entry \"C=D:\\BBS\" does not give an absolute directory"},
  };
  for (const Case& c : cases) {
    DriveMap map;
    char problem[drive_map_problem_size] = {};
    EXPECT_FALSE(parse_drive_map(c.setting, &map, problem, sizeof problem)) << c.setting;
    EXPECT_STREQ(problem, c.want) << c.setting;
  }
}

// Covers both sides of each rule: "D:\\" is the shortest drive path accepted, while "D:" lacks the
// separator and "1:\\bbs" lacks a letter. Rooted paths without a drive pass as well.
TEST(DriveMapText, WindowsSpellingTakesRootedAndUncDirectories) {
  struct Case {
    const char* setting;
    bool ok;
  } cases[] = {
      {"C=D:\\BBS", true},
      {"C=d:/bbs", true},
      {"C=D:\\", true},
      {"C=/bbs", true},
      {"C=D:", false},
      {"C=D:bbs", false},
      {"C=:\\bbs", false},
      {"C=1:\\bbs", false},
      {"C=bbs", false},
      {"C=\\bbs", true},
      {"C=\\\\server\\share\\dir", true},
      {"C=//server/share", true},
      {"C=.\\bbs", false},
      {"C=..", false},
  };
  for (const Case& c : cases) {
    DriveMap map;
    char problem[drive_map_problem_size] = {};
    EXPECT_EQ(parse_drive_map(c.setting, &map, problem, sizeof problem, DirectorySpelling::windows),
              c.ok)
        << c.setting << ": " << problem;
    if (c.ok) {
      // Skips the two characters of "C=", leaving the directory exactly as written; neither
      // slashes nor letter case may be normalised by the parser.
      EXPECT_EQ(dir_of(map.entries[0]), std::string(c.setting + 2));
    }
  }
}

TEST(DriveMapText, ShortensALongEntryToOneLine) {
  // The valid first entry shows that the cut applies to the failing entry alone. Its 400
  // characters exceed the limit of 150, so 147 and three dots remain.
  std::string setting = "C=/," + std::string(400, 'x');
  DriveMap map;
  char problem[drive_map_problem_size];
  ASSERT_FALSE(parse_drive_map(setting.c_str(), &map, problem, sizeof problem));
  std::string line = problem;
  EXPECT_LT(line.size(), drive_map_problem_size);
  EXPECT_EQ(line,
            "ZENTU_DRIVES: entry \"" + std::string(147, 'x') + "...\" is not of the form L=DIR");
}

TEST(DriveMapText, EntryProblemShowsTheEntryOnOneLine) {
  const char text[] = "C=/a\nb";
  DriveMapEntry entry;
  entry.text = text;
  // Leaves out the array's terminator, which would otherwise be shown as one more '?'. The drive
  // and directory fields can stay at their defaults because the problem line is built from the
  // text span alone.
  entry.text_length = sizeof text - 1;
  char problem[drive_map_problem_size];
  drive_entry_problem(entry, drive_entry_missing, problem, sizeof problem);
  EXPECT_STREQ(problem, "ZENTU_DRIVES: entry \"C=/a?b\" does not name an existing directory");
}

}  // namespace
}  // namespace zentu
