// The POSIX host: the drive map, the starting drive, directories and case-blind lookup.
#include "platform/posix/test_tree.hpp"

namespace zentu {
namespace {

using PosixDrives = PosixHostTest;

// In the settings @ is the root of the test tree, and cwd lies below it. In the first row a/b/c is
// inside all three drives; E: at @/a/b is the deepest, so what is left gives E:\c. The second row
// lists E: before D: to show that depth decides, not the order of entries.
TEST_F(PosixDrives, StartsOnTheDeepestDriveHoldingTheWorkingDirectory) {
  make_dirs("a/b/c");
  // The target is relative, so it resolves beside the link, in the tree's root. C=@/link then has
  // to hold the real directory a/b/c, which becomes C:\b\c.
  ASSERT_EQ(::symlink("a", path("link").c_str()), 0);
  struct Case {
    const char* drives;
    const char* cwd;
    // Drives count from A: as 1, so C: is 3; 0 means that no drive is current.
    int drive;
    const char* dir;
  } cases[] = {
      {"C=@,D=@/a,E=@/a/b", "a/b/c", 5, "E:\\c"}, {"C=@,E=@/a/b,D=@/a", "a/b", 5, "E:\\"},
      {"C=@,D=@/a,E=@/a/b", "a", 4, "D:\\"},      {"C=@,D=@/a,E=@/a/b", "", 3, "C:\\"},
      {"C=@/link", "a/b/c", 3, "C:\\b\\c"},       {"C=@/a/b", "c", 0, "(fails)"},
  };
  for (const Case& c : cases) {
    PosixHost& host = start(c.drives, c.cwd);
    EXPECT_EQ(host.current_drive(), c.drive) << c.drives << " " << c.cwd;
    EXPECT_EQ(directory(host), c.dir) << c.drives << " " << c.cwd;
    // Holds for the last row too: a working directory outside every drive leaves no current drive,
    // but the map itself is well formed.
    EXPECT_EQ(host.drive_map_problem(), nullptr);
  }
  // Unset, drive C: is the host's root.
  PosixHost& host = start(nullptr, "a/b");
  std::string want = "C:" + path("a/b");
  for (char& ch : want)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(host.current_drive(), 3);
  EXPECT_EQ(directory(host), want);
}

// A malformed entry, or a directory that is not there after good entries:
// no drive is mapped.
TEST_F(PosixDrives, MalformedMapMapsNothing) {
  for (const char* setting : {"C=@/c,D=bbs", "C=@/c,D=@/gone"}) {
    PosixHost& host = start(setting, "c/BBS");
    ASSERT_NE(host.drive_map_problem(), nullptr) << setting;
    EXPECT_EQ(host.current_drive(), 0) << setting;
    EXPECT_EQ(directory(host), "(fails)") << setting;
    // C:\BBS would be c/BBS had the good first entry been kept, so the refusal shows that it is
    // dropped along with the bad one.
    EXPECT_FALSE(host.change_directory("C:\\BBS")) << setting;
    EXPECT_EQ(cwd(), "c/BBS");
  }
  EXPECT_STREQ(start("C=@/c,D=bbs", "c/BBS").drive_map_problem(),
               "ZENTU_DRIVES: entry \"D=bbs\" does not give an absolute directory");
}

TEST_F(PosixDrives, ChangeDirectory) {
  struct Case {
    const char* path;
    bool ok;
    // Names come back as spelled on disk: doors\KDV gives DOORS\kdv. Under \case an exact spelling
    // wins, and dOORs, which has none, settles on DOORS.
    const char* c_dir;  // C:'s directory afterwards
    const char* d_dir;  // D:'s directory afterwards
    const char* cwd;    // the process's working directory afterwards
  } cases[] = {
      {"", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"DOORS", true, "C:\\BBS\\DOORS", "D:\\", "c/BBS/DOORS"},
      {"doors\\KDV", true, "C:\\BBS\\DOORS\\kdv", "D:\\", "c/BBS/DOORS/kdv"},
      {"\\bbs\\bull", true, "C:\\BBS\\Bull", "D:\\", "c/BBS/Bull"},
      {"/BBS//DOORS//", true, "C:\\BBS\\DOORS", "D:\\", "c/BBS/DOORS"},
      {"\\BBS/doors\\kdv\\", true, "C:\\BBS\\DOORS\\kdv", "D:\\", "c/BBS/DOORS/kdv"},
      {".", true, "C:\\BBS", "D:\\", "c/BBS"},
      {"..", true, "C:\\", "D:\\", "c"},
      {"\\", true, "C:\\", "D:\\", "c"},
      {"DOORS\\kdv\\..\\.\\..\\Bull", true, "C:\\BBS\\Bull", "D:\\", "c/BBS/Bull"},
      {"..\\..", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"\\..", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"nothere", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"DOORS\\nothere", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"\\case\\file.txt", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"\\case\\doors", true, "C:\\case\\doors", "D:\\", "c/case/doors"},
      {"\\case\\Doors", true, "C:\\case\\Doors", "D:\\", "c/case/Doors"},
      {"\\case\\dOORs", true, "C:\\case\\DOORS", "D:\\", "c/case/DOORS"},
      {"C:..", true, "C:\\", "D:\\", "c"},
      {"D:GAMES", true, "C:\\BBS", "D:\\GAMES", "c/BBS"},
      {"d:\\games\\", true, "C:\\BBS", "D:\\GAMES", "c/BBS"},
      {"D:..", false, "C:\\BBS", "D:\\", "c/BBS"},
      {"E:\\", false, "C:\\BBS", "D:\\", "c/BBS"},
  };
  for (const Case& c : cases) {
    PosixHost& host = start_in_bbs();
    EXPECT_EQ(host.change_directory(c.path), c.ok) << c.path;
    EXPECT_EQ(host.current_drive(), 3) << c.path;
    EXPECT_EQ(directory(host), c.c_dir) << c.path;
    EXPECT_EQ(cwd(), c.cwd) << c.path;
    // D:'s directory can be read only while D: is current. Selecting it moves the working
    // directory, so this has to follow the cwd() check.
    host.select_drive(4);
    EXPECT_EQ(directory(host), c.d_dir) << c.path;
  }
}

TEST_F(PosixDrives, SelectDriveMovesTheWorkingDirectory) {
  PosixHost& host = start_in_bbs();
  ASSERT_TRUE(host.change_directory("D:\\GAMES"));
  host.select_drive(4);
  EXPECT_EQ(host.current_drive(), 4);
  EXPECT_EQ(cwd(), "d/GAMES");
  host.select_drive(5);  // unmapped: nothing changes
  host.select_drive(0);
  EXPECT_EQ(host.current_drive(), 4);
  EXPECT_EQ(cwd(), "d/GAMES");
  host.select_drive(3);
  EXPECT_EQ(directory(host), "C:\\BBS");
  EXPECT_EQ(cwd(), "c/BBS");
}

TEST_F(PosixDrives, CurrentDirectoryNeedsRoomForItsTerminator) {
  PosixHost& host = start_in_bbs();
  char out[8];
  EXPECT_TRUE(host.current_directory(out, 7));
  EXPECT_STREQ(out, "C:\\BBS");
  EXPECT_FALSE(host.current_directory(out, 6));
  ASSERT_TRUE(host.change_directory("\\"));
  EXPECT_TRUE(host.current_directory(out, 4));
  EXPECT_STREQ(out, "C:\\");
  EXPECT_FALSE(host.current_directory(out, 3));
}

TEST_F(PosixDrives, EntriesAreFoundIgnoringCase) {
  put("c/BBS/DOOR.SYS", "COM1:\r\n");
  put("c/BBS/NOTE.TXT", "upper");
  put("c/BBS/Note.txt", "mixed");
  PosixHost& host = start_in_bbs();
  char buf[32];
  struct Case {
    const char* name;
    const char* want;  // nullptr: cannot be opened
  } cases[] = {
      {"door.sys", "COM1:\r\n"}, {"DOOR.SYS", "COM1:\r\n"}, {"note.TXT", "upper"},
      {"Note.txt", "mixed"},     {"missing", nullptr},      {"DOORS", nullptr},
      {"..", nullptr},           {"Bull/x", nullptr},
  };
  for (const Case& c : cases) {
    HostDirectory dir;
    ASSERT_TRUE(host.find_directory("", dir));
    Place place;
    const bool found = host.find_entry(dir, c.name, EntryKind::any, place);
    // Not found and found but not openable both end as no_file, so a row such as DOORS, a
    // directory, does not tell which step refused it.
    const FileHandle f = found ? host.open_read(place).file : no_file;
    if (c.want == nullptr) {
      EXPECT_EQ(f, no_file) << c.name;
      continue;
    }
    ASSERT_NE(f, no_file) << c.name;
    long n = host.read(f, buf, sizeof buf);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.want) << c.name;
    EXPECT_EQ(host.read(f, buf, sizeof buf), 0);
    host.close(f);
  }
}

TEST_F(PosixDrives, FindDirectoryChangesNothing) {
  PosixHost& host = start_in_bbs();
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("doors\\KDV", dir));
  EXPECT_EQ(std::string(dir.path), path("c/BBS/DOORS/kdv"));
  // With no path after it, D: means that drive's current directory, here its root.
  ASSERT_TRUE(host.find_directory("D:", dir));
  EXPECT_EQ(std::string(dir.path), path("d"));
  ASSERT_TRUE(host.find_directory("", dir));
  EXPECT_EQ(std::string(dir.path), path("c/BBS"));
  EXPECT_FALSE(host.find_directory("nothere", dir));
  EXPECT_EQ(directory(host), "C:\\BBS");
  EXPECT_EQ(cwd(), "c/BBS");
}

}  // namespace
}  // namespace zentu
