// Tests of the directories of a ZENTU_DRIVES map on POSIX.
#include "platform/posix/drive_roots.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/host.hpp"

namespace zentu {
namespace {

// A real directory tree: <root>/a, <root>/b, the file <root>/f and the
// link <root>/link to a.
class PosixDriveMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zentu-map-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    char real[PATH_MAX];
    // The temporary directory may itself be reached through a link, as /tmp is on some systems.
    // The roots under test come back resolved, so the expected texts must be built on the resolved
    // path too.
    ASSERT_NE(::realpath(name, real), nullptr);
    root_ = real;
    ASSERT_EQ(::mkdir((root_ + "/a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root_ + "/b").c_str(), 0755), 0);
    FILE* f = std::fopen((root_ + "/f").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The link's target is relative, so it is looked up from the link's own directory and leads to
    // a in this tree.
    ASSERT_EQ(::symlink("a", (root_ + "/link").c_str()), 0);
  }
  // rmdir takes only empty directories, so the entries go before the root that holds them.
  void TearDown() override {
    ::unlink((root_ + "/link").c_str());
    ::unlink((root_ + "/f").c_str());
    ::rmdir((root_ + "/a").c_str());
    ::rmdir((root_ + "/b").c_str());
    ::rmdir(root_.c_str());
  }
  // '@' in text stands for the tree's root.
  std::string at(const std::string& text) const {
    std::string out;
    for (char c : text) out += c == '@' ? root_ : std::string(1, c);
    return out;
  }
  std::string root_;
};

TEST_F(PosixDriveMapTest, ResolvesTheRoots) {
  struct Case {
    const char* setting;  // nullptr: unset
    const char* want;     // letter=root for each entry, with the resolved roots
  } cases[] = {
      {nullptr, "C="},
      {"", "C="},
      {"C=@/a,d=@/b", "C=@/a,D=@/b"},
      {"z=/,A=@/link/", "Z=,A=@/a"},
      {"c=@//a//", "C=@/a"},
  };
  // An unset and an empty setting both give C the host's root, whose text is empty. The other
  // cases show that small letters are accepted, that a link gives way to its target and that
  // doubled or final slashes vanish.
  for (const Case& c : cases) {
    std::string setting = c.setting ? at(c.setting) : "";
    DriveMap map;
    // Starts out non-empty, so the comparison below proves that a successful parse clears it.
    char problem[drive_map_problem_size] = "x";
    ASSERT_TRUE(
        parse_drive_map(c.setting ? setting.c_str() : nullptr, &map, problem, sizeof problem))
        << setting << ": " << problem;
    EXPECT_STREQ(problem, "");
    ASSERT_TRUE(check_drive_map(map, problem, sizeof problem)) << setting << ": " << problem;
    std::string got;
    for (int i = 0; i < map.count; ++i) {
      char root[host_path_size];
      ASSERT_TRUE(drive_entry_root(map.entries[i], root, sizeof root, problem, sizeof problem));
      if (i) got += ",";
      // Drives count from 1: drive 3 gives 'A' + 3 - 1, which is 'C'.
      got += static_cast<char>('A' + map.entries[i].drive - 1);
      got += "=";
      got += root;
    }
    EXPECT_EQ(got, at(c.want)) << setting;
  }
}

TEST_F(PosixDriveMapTest, NamesTheEntryWithoutADirectory) {
  struct Case {
    const char* setting;
    const char* want;
  } cases[] = {
      {"C=@/missing", "ZENTU_DRIVES: entry \"C=@/missing\" does not name an existing directory"},
      {"C=@/a,D=@/f", "ZENTU_DRIVES: entry \"D=@/f\" does not name an existing directory"},
      {"C=/\n", "ZENTU_DRIVES: entry \"C=/?\" does not name an existing directory"},
  };
  // In the second case the first entry is good, so the message must name the later one, whose path
  // is a regular file. In the third the newline appears as '?', which keeps the message on one
  // line.
  for (const Case& c : cases) {
    std::string setting = at(c.setting);
    DriveMap map;
    char problem[drive_map_problem_size] = {};
    // The map is checked only once parsing has succeeded; whichever step fails leaves its message
    // in the same buffer.
    bool ok = parse_drive_map(setting.c_str(), &map, problem, sizeof problem) &&
              check_drive_map(map, problem, sizeof problem);
    EXPECT_FALSE(ok) << setting;
    EXPECT_EQ(std::string(problem), at(c.want)) << setting;
  }
}

}  // namespace
}  // namespace zentu
