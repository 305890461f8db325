/*
 * Checks the three steps that settle which drop file is read: the kind given to a named path, the
 * choice between the two names in a directory, and the comparison that ignores case. The first two
 * run from tables of cases. The choice is tested without a disk, since the test supplies the
 * predicate that says which names can be opened.
 */
#include "config/drop_file_name.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/drop_file_kinds.hpp"
#include "text/ascii_case.hpp"

namespace zentu {
namespace {

TEST(DropFileName, KindOfANamedFile) {
  struct Case {
    const char* path;
    DropFileKind kind;
  } cases[] = {
      {"/sbbs/node1/door32.sys", DropFileKind::door32_sys},
      {"/sbbs/node1/DOOR32.SYS", DropFileKind::door32_sys},
      {"C:\\BBS\\Door32.Sys", DropFileKind::door32_sys},
      {"door32.sys", DropFileKind::door32_sys},
      {"/sbbs/node1/door.sys", DropFileKind::door_sys},
      {"/sbbs/node1/DOOR32.SYS.bak", DropFileKind::door_sys},
      {"/sbbs/node1/xDOOR32.SYS", DropFileKind::door_sys},
      {"/sbbs/door32.sys/caller.dat", DropFileKind::door_sys},  // only the last component
      {"/tmp/dropfile", DropFileKind::door_sys},
      {"", DropFileKind::door_sys},
  };
  for (const Case& c : cases) EXPECT_EQ(kind_of_named_file(c.path), c.kind) << c.path;
}

TEST(DropFileName, LookupOrderAndUnopenableFiles) {
  // With both names openable, DOOR.SYS is chosen and also carries DOOR32.SYS; in the other rows
  // also stays none.
  struct Case {
    std::set<std::string> openable;
    DropFileKind kind;
    bool both;
    DropFileKind also;
  } cases[] = {
      {{}, DropFileKind::none, false, DropFileKind::none},
      {{"DOOR.SYS"}, DropFileKind::door_sys, false, DropFileKind::none},
      {{"DOOR32.SYS"}, DropFileKind::door32_sys, false, DropFileKind::none},
      {{"DOOR.SYS", "DOOR32.SYS"}, DropFileKind::door_sys, true, DropFileKind::door32_sys},
  };
  for (const Case& c : cases) {
    // The set compares names exactly, so this also requires the lookup to ask for the upper-case
    // spellings.
    DropFileChoice choice = choose_drop_file(
        [&](std::string_view name) { return c.openable.count(std::string(name)) != 0; });
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.both_present, c.both);
    EXPECT_EQ(choice.also, c.also);
  }
}

TEST(DropFileName, NamesIgnoringCase) {
  EXPECT_TRUE(same_ignoring_case("door.sys", "DOOR.SYS"));
  EXPECT_TRUE(same_ignoring_case("Door32.sYs", "DOOR32.SYS"));
  EXPECT_FALSE(same_ignoring_case("DOOR.SY", "DOOR.SYS"));
  // A trailing blank counts as a character, so names of different length never match.
  EXPECT_FALSE(same_ignoring_case("DOOR.SYS ", "DOOR.SYS"));
  // Only ASCII letters fold: 0xC4 is no capital of 0xE4 here.
  EXPECT_FALSE(same_ignoring_case("\xC4", "\xE4"));
  EXPECT_EQ(kind_name(DropFileKind::door32_sys), "DOOR32.SYS");
}

}  // namespace
}  // namespace zentu
