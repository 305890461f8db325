// The Windows host against the system itself (run under wine here): every
// check reads back through the W functions, not through the host.
#include "platform/win32/host.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/dosbox_serial_config.hpp"
#include "platform/serial_bridge.hpp"
#include "platform/win32/temp_files.hpp"

namespace zentu {
namespace {

// GetTempFileNameW with 0 picks a free name and creates an empty file to claim it. That file is
// deleted so that a directory can take the same name, which gives each caller a fresh, empty tree.
std::wstring temp_root() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  wchar_t dir[MAX_PATH];
  GetTempFileNameW(base, L"zw", 0, dir);
  DeleteFileW(dir);
  CreateDirectoryW(dir, nullptr);
  return dir;
}

// Gives the host's own form of a path: code page 437 bytes with forward slashes. A character
// without a byte there fails the check, but the caller still goes on with whatever out holds.
std::string narrow(const std::wstring& w) {
  char out[host_path_size];
  EXPECT_TRUE(narrow_path(w.c_str(), out, sizeof out));
  return out;
}

// Replaces any file already at path. The ASSERT leaves only this helper, so after a failed create
// the test is marked as failed and still runs on.
void put(const std::wstring& path, const std::string& data, DWORD attributes = 0) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &done, nullptr);
  CloseHandle(h);
  // Attributes come last, once the content is written and the handle is closed, so a read-only
  // file can be filled first.
  if (attributes != 0) SetFileAttributesW(path.c_str(), attributes);
}

// Reads at most 4096 bytes, enough for the small files here. Sharing only reads means that a file
// still open for writing also comes back as "<missing>", so tests close the host's file before
// they call this.
std::string get(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[4096];
  DWORD got = 0;
  ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  return std::string(buf, got);
}

// Names in dir that begin with prefix.
int count_named(const std::wstring& dir, const wchar_t* prefix) {
  // The pattern is prefix plus "*", and an empty prefix therefore counts "." and ".." as well. The
  // first match arrives with the opening call, which is why the count is raised before
  // FindNextFileW is asked.
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((dir + L"\\" + prefix + L"*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileW(h, &data));
  FindClose(h);
  return n;
}

// Gives each test its own tree with root_\c\Games in it, maps drive C: to root_\c and makes that
// the working directory before any host is built. Tests create files with put, act through a
// Win32Host and check the result with get, count_named or direct W calls.
class Win32HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept because the working directory belongs to the whole process and the next test would
    // inherit a change.
    GetCurrentDirectoryW(MAX_PATH, saved_);
    root_ = temp_root();
    CreateDirectoryW((root_ + L"\\c").c_str(), nullptr);
    CreateDirectoryW((root_ + L"\\c\\Games").c_str(), nullptr);
    SetCurrentDirectoryW((root_ + L"\\c").c_str());
    // The map has the form letter=host path, with the path in the narrow spelling that the host
    // reads.
    map_ = "C=" + narrow(root_ + L"\\c");
  }
  void TearDown() override {
    // Must come before the removal: Windows does not remove a directory that is a process's
    // working directory.
    SetCurrentDirectoryW(saved_);
    SHFileOperationLike(root_);
  }
  // Removes the tree below dir (files and directories, attributes cleared).
  static void SHFileOperationLike(const std::wstring& dir) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = data.cFileName;
        // Following "." or ".." would send the recursion back into this directory or up out of the
        // test's tree.
        if (name == L"." || name == L"..") continue;
        std::wstring p = dir + L"\\" + name;
        // DeleteFileW refuses a read-only file, and some tests leave one. The directory test below
        // uses the attributes the search returned, so this reset does not disturb it.
        SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          SHFileOperationLike(p);
        } else {
          DeleteFileW(p.c_str());
        }
      } while (FindNextFileW(h, &data));
      // The search handle keeps the directory open, so it is closed before the directory itself is
      // removed.
      FindClose(h);
    }
    // Succeeds only on an empty directory, which is why the children went first.
    RemoveDirectoryW(dir.c_str());
  }
  // Resolves a DOS directory and a name to a Place as a caller of the host would: an existing file
  // with the spelling it has on disk, otherwise the name as given for a file yet to be made.
  // Failures are recorded but do not stop the test.
  Place place_of(Win32Host& host, const char* dos_dir, const char* name) {
    HostDirectory dir;
    EXPECT_TRUE(host.find_directory(dos_dir, dir)) << dos_dir;
    Place p;
    if (!host.find_entry(dir, name, EntryKind::file, p)) {
      EXPECT_TRUE(host.place_as_given(dir, name, p));
    }
    return p;
  }
  wchar_t saved_[MAX_PATH];
  std::wstring root_;
  std::string map_;
};

// Case, an extension and blanks or a dot after the base name make no difference to a device name.
// COM and LPT need exactly one digit after them, 0 included, and a superscript 1, 2 or 3 counts as
// one.
TEST(Win32Paths, DeviceNames) {
  // "COM\xfd" is COM and a superscript 2 in code page 437.
  for (const char* name :
       {"CON", "con", "Nul.txt", "AUX.", "PRN.ANS", "COM1", "lpt9.x", "CON .TXT", "COM0",
        "lpt0.ans", "CONIN$", "conout$", "CONOUT$.TXT", "Conin$ .x", "COM\xfd", "lpt\xfd.TXT"})
    EXPECT_TRUE(is_device_name(std::string_view(name))) << name;
  // Near misses: two digits (COM10), none (LPT), a longer word (CONS), an extension with no base
  // name (.CON) and CONIN without its dollar sign. 0xFC is the byte just before the superscript 2
  // and must not pass for it.
  for (const char* name : {"CONS", "COM10", "LPT", "NULL.TXT", "XCON", "", ".CON", "CONIN",
                           "CONOUT", "CONIN$$", "COM\xfd\xfd", "COM\xfc", "LPT/", "COMA"})
    EXPECT_FALSE(is_device_name(std::string_view(name))) << name;
  // The superscripts 1 and 3 have no byte in code page 437: a UTF-16 name.
  for (const wchar_t* name : {L"COM\u00B9", L"lpt\u00B3.txt", L"COM\u00B2", L"CONOUT$", L"LPT0"})
    EXPECT_TRUE(is_device_name(std::wstring_view(name))) << name;
  // A superscript 4 and an Arabic-Indic 1 are digits in Unicode but not in device names, and a
  // superscript does not stand in for a letter.
  for (const wchar_t* name : {L"COM\u2074", L"LPT\u00B9\u00B9", L"COM\u0661", L"CO\u00B9"})
    EXPECT_FALSE(is_device_name(std::wstring_view(name))) << name;
}

TEST(Win32Host, DeviceNamesAreRefusedWithTheirReason) {
  // No drive map is needed, since check_name judges the name alone.
  Win32Host host(nullptr);
  for (const char* name : {"COM0.TXT", "CONOUT$", "lpt\xfd"}) {
    const HostError why = host.check_name(name);
    EXPECT_EQ(why.kind, HostError::not_a_file) << name;
    char text[256];
    host.error_text(why, text, sizeof text);
    EXPECT_STREQ(text, device_name_reason) << name;
  }
  EXPECT_FALSE(host.check_name("COMX.TXT").failed());
}

TEST(Win32Paths, LongAbsolutePathsTakeTheExtendedForm) {
  wchar_t out[host_path_size];
  // Returns a copy because each call overwrites the shared buffer.
  const auto wide = [&](const std::string& path) {
    EXPECT_TRUE(wide_path(path.c_str(), out, host_path_size)) << path;
    return std::wstring(out);
  };
  const std::string below(plain_path_limit - 4, 'd');  // with "C:/": one short of the limit
  EXPECT_EQ(wide("C:/" + below), L"C:\\" + std::wstring(below.begin(), below.end()));
  // One character more makes "C:/" + at exactly plain_path_limit long: 3 + (limit - 4) + 1. The
  // limit itself therefore already takes the prefix.
  const std::string at = below + "d";
  EXPECT_EQ(wide("C:/" + at), L"\\\\?\\C:\\" + std::wstring(at.begin(), at.end()));
  EXPECT_EQ(wide("//server/share/" + at),
            L"\\\\?\\UNC\\server\\share\\" + std::wstring(at.begin(), at.end()));
  // The extended form works only for absolute paths, so a relative one stays plain even beyond the
  // limit. Its slash is still turned.
  EXPECT_EQ(wide(at + "/x"), std::wstring(at.begin(), at.end()) + L"\\x");  // relative: as given
  // A bare "C:" would mean the current directory of that drive to Windows, so the root is spelled
  // out.
  EXPECT_EQ(wide("C:"), L"C:\\");
  // The joined path decides, not the directory alone.
  ASSERT_TRUE(wide_path_in(("C:/" + below).c_str(), "NAME.TXT", out, host_path_size));
  // The directory alone is one short of the limit. The separator and the eight characters of
  // NAME.TXT bring the whole to limit + 8, hence the prefix.
  EXPECT_EQ(std::wstring(out).substr(0, 4), L"\\\\?\\");
  // Beyond the capacity, nothing.
  EXPECT_FALSE(wide_path(("C:/" + at).c_str(), out, at.size() + 4));
}

TEST(Win32Paths, FileNamesWindowsGivesOneFile) {
  for (const char* name : {"RANKS.TXT", "A", ".zentu-abc123", "A B.TXT", "NAME.", "X."}) {
    // A name with one trailing dot is refused because Windows drops that dot: "NAME." would open
    // the file NAME.
    const bool good = std::string(name).back() != '.';
    EXPECT_EQ(is_windows_file_name(name), good) << name;
  }
  // Refused are names that Windows would read as something else: trailing dots or blanks that it
  // drops, a colon that opens a stream or a drive, wildcards, separators and control characters.
  // The literals are split because B is a hex digit, and "\x01B" would be read as one escape.
  for (const char* name : {"", ".", "..", "RANKS...", "RANKS.TXT ", "INFO.TXT:evil", "C:", "A*B",
                           "A?B", "A<B", "A>B", "A|B", "A\"B", "A\\B", "A/B",
                           "A\x01"
                           "B",
                           "A\x1f"
                           "B"})
    EXPECT_FALSE(is_windows_file_name(name)) << name;
  // Code page 437 bytes above 127 and a blank inside are names.
  EXPECT_TRUE(
      is_windows_file_name("\x81"
                           "BER.TXT"));
  // 0x7F lies outside the refused control range, whose two ends, 0x01 and 0x1F, are tried above.
  EXPECT_TRUE(is_windows_file_name(std::string_view("A\x7f", 2)));
}

TEST_F(Win32HostTest, ADeviceIsNoFileToWrite) {
  Win32Host host(map_.c_str());
  for (const char* name : {"NUL", "CON.ANS"}) {
    // Getting a Place for a device name succeeds. The refusal belongs to the two opening calls
    // that follow.
    Place p = place_of(host, "C:\\GAMES", name);
    EXPECT_EQ(host.open_replacement(p).error.kind, HostError::not_a_file) << name;
    EXPECT_EQ(host.open_append(p).error.kind, HostError::not_a_file) << name;
  }
  // A refused replacement must not leave a temporary file in the directory.
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L".zentu-"), 0);
}

TEST(Win32Paths, BothWays) {
  // Sixteen units, so that the longest path below fits exactly.
  wchar_t wide[16];
  ASSERT_TRUE(wide_path("C:", wide, 16));
  EXPECT_STREQ(wide, L"C:\\");
  // Bytes above 127 are read as code page 437: 0x80 becomes U+00C7 and 0xB0 becomes U+2591.
  ASSERT_TRUE(wide_path("C:/BBS/K\x80\xB0", wide, 16));
  EXPECT_STREQ(wide, L"C:\\BBS\\K\u00C7\u2591");
  // The path has 15 characters and needs a sixteenth unit for the null. A capacity of 15 gives a
  // failure, not a shortened path.
  EXPECT_FALSE(wide_path("C:/BBS/KDV.CFG1", wide, 15));
  EXPECT_TRUE(wide_path("C:/BBS/KDV.CFG1", wide, 16));
  // The root already ends in a backslash, and joining must not add a second one.
  ASSERT_TRUE(wide_path_in("C:", "KDV", wide, 16));
  EXPECT_STREQ(wide, L"C:\\KDV");
  char back[16];
  ASSERT_TRUE(narrow_path(L"C:\\BBS\\K\u00C7\u2591", back, sizeof back));
  EXPECT_STREQ(back, "C:/BBS/K\x80\xB0");
  // The euro sign has no byte in code page 437. The conversion fails instead of putting a
  // substitute that would name another file.
  EXPECT_FALSE(narrow_path(L"C:\\\u20AC", back, sizeof back));
}

TEST_F(Win32HostTest, StartsOnTheMappedDriveHoldingTheCurrentDirectory) {
  // Set before the host is built, since the host takes its starting drive and directory from the
  // process. Games lies below the mapped directory, so the host has to find the drive by what
  // contains the current directory, not by an equal path.
  SetCurrentDirectoryW((root_ + L"\\c\\Games").c_str());
  Win32Host host(map_.c_str());
  ASSERT_EQ(host.drive_map_problem(), nullptr);
  // Drives count from A as 1, so C is 3.
  EXPECT_EQ(host.current_drive(), 3);
  char cwd[64];
  ASSERT_TRUE(host.current_directory(cwd, sizeof cwd));
  EXPECT_STREQ(cwd, "C:\\Games");
  // The root here is that of the DOS drive, so the process lands in root_\c and not at the root of
  // the host's volume.
  EXPECT_TRUE(host.change_directory("\\"));
  wchar_t now[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, now);
  EXPECT_EQ(_wcsicmp(now, (root_ + L"\\c").c_str()), 0);
}

// Follows one bridge through its life: opened, it has a port and a configuration file that others
// may read but neither write nor delete. Closed, it leaves neither the file nor the directory that
// held it.
TEST_F(Win32HostTest, TheSerialBridgeListensAndHoldsItsConfigurationUntilClosed) {
  Win32Host host(map_.c_str());
  EXPECT_EQ(host.serial_bridge_absent(), nullptr);
  EXPECT_FALSE(host.check_serial_bridge().failed());
  SerialBridge bridge;
  ASSERT_FALSE(host.open_serial_bridge(bridge).failed());
  ASSERT_TRUE(bridge.open);
  EXPECT_NE(bridge.port, 0);
  wchar_t path[MAX_PATH * 2];
  ASSERT_TRUE(wide_path(bridge.config_path, path, MAX_PATH * 2));
  // Readable by the runner, as the Linux bridge's text.
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Zeroed, and read with one byte less than its size, so the text ends in a null for the
  // comparison.
  char text[128] = {};
  DWORD got = 0;
  ReadFile(file, text, sizeof text - 1, &got, nullptr);
  CloseHandle(file);
  char expected[dosbox_serial_config_size];
  dosbox_serial_config(bridge.port, expected);
  EXPECT_STREQ(text, expected);
  // Neither removed nor written by another opener while held.
  EXPECT_FALSE(DeleteFileW(path));
  // This opener shares everything, so a refusal can come only from what the bridge's handle
  // allows.
  EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  std::wstring directory(path);
  // Cuts the path at its last backslash, which leaves the directory that must disappear along with
  // the file.
  directory.resize(directory.rfind(L'\\'));
  host.close_serial_bridge(bridge);
  EXPECT_FALSE(bridge.open);
  EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(directory.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32HostTest, TheSerialBridgeSweepsWhatNoLiveRunHolds) {
  wchar_t temp[MAX_PATH + 1];
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  // Two leftovers of earlier runs: one that a live run still holds (its
  // configuration open without delete sharing), one that no run holds.
  const std::wstring held_dir = std::wstring(temp) + L"zentu-bridge-4000000-0";
  const std::wstring left_dir = std::wstring(temp) + L"zentu-bridge-4000000-1";
  HANDLE held = INVALID_HANDLE_VALUE;
  for (const std::wstring& dir : {held_dir, left_dir}) {
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    // Sharing only reads is what marks a directory as in use: while this handle is open, the file
    // cannot be deleted. CREATE_NEW also makes the test stop if such a file is already there.
    HANDLE f = CreateFileW((dir + L"\\dosbox.conf").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    if (dir == held_dir)
      held = f;
    else
      CloseHandle(f);
  }
  Win32Host host(map_.c_str());
  SerialBridge bridge;
  // Opening a bridge is what sets off the sweep, so the host needs no separate call for it.
  ASSERT_FALSE(host.open_serial_bridge(bridge).failed());
  host.close_serial_bridge(bridge);
  EXPECT_EQ(GetFileAttributesW(left_dir.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((held_dir + L"\\dosbox.conf").c_str()), INVALID_FILE_ATTRIBUTES);
  // The test's own handle blocks deletion too, so it goes first. These directories lie outside
  // root_, and TearDown would not remove them.
  CloseHandle(held);
  DeleteFileW((held_dir + L"\\dosbox.conf").c_str());
  RemoveDirectoryW(held_dir.c_str());
}

TEST_F(Win32HostTest, AMissingDirectoryInTheMapIsAProblem) {
  const std::string map = "C=" + narrow(root_ + L"\\none");
  Win32Host host(map.c_str());
  // A bad map does not stop the constructor. The host keeps the message, and callers have to ask
  // for it before they rely on the drives.
  ASSERT_NE(host.drive_map_problem(), nullptr);
  EXPECT_NE(std::strstr(host.drive_map_problem(), "does not name an existing directory"), nullptr);
}

TEST_F(Win32HostTest, NamesAreFoundCaseBlindAndSpelledInCodePage437) {
  put(root_ + L"\\c\\Games\\Kdv.Cfg", "x");
  put(root_ + L"\\c\\Games\\caf\u00E9.txt", "y");
  Win32Host host(map_.c_str());
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  Place p;
  ASSERT_TRUE(host.find_entry(dir, "KDV.CFG", EntryKind::file, p));
  // The entry comes back with its spelling on disk, not the one asked for.
  EXPECT_EQ(p.name(), "Kdv.Cfg");
  ASSERT_TRUE(host.find_entry(dir, "CAF\x82.TXT", EntryKind::file, p));  // 0x82 is é
  EXPECT_EQ(p.name(), "caf\x82.txt");
  // The name matches but the kind does not: a file is not given where a directory is wanted.
  EXPECT_FALSE(host.find_entry(dir, "KDV.CFG", EntryKind::directory, p));
  // A pattern must find nothing although Kdv.Cfg would match it, or a lookup could hand back a
  // file nobody named.
  EXPECT_FALSE(host.find_entry(dir, "*.CFG", EntryKind::any, p));
  EXPECT_FALSE(host.find_entry(dir, "NONE.CFG", EntryKind::any, p));
}

TEST_F(Win32HostTest, NamesThatWindowsReadsAsMoreNameNoEntry) {
  put(root_ + L"\\c\\Games\\KDV.CFG", "x");
  Win32Host host(map_.c_str());
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  Place p;
  // Given to the system's search, "KDV?CFG" would match KDV.CFG as a pattern, and "KDV.CFG:s"
  // would name a stream of it. Both finding and placing must therefore refuse such names before
  // the system sees them.
  for (const char* name : {"KDV.CFG:s", "KDV?CFG", "K\\DV", "A<B", "A|B", "A\"B", "A\x01"}) {
    EXPECT_FALSE(host.find_entry(dir, name, EntryKind::any, p)) << name;
    EXPECT_FALSE(host.place_as_given(dir, name, p)) << name;
  }
  // Placing a name does not need the file to exist. Only the name has to be acceptable.
  EXPECT_TRUE(host.place_as_given(dir, "NEW.TXT", p));
  EXPECT_TRUE(host.place_as_given(dir, "CAF\x82", p));
}

TEST_F(Win32HostTest, ANewFileTakesItsNameInUnicode) {
  Win32Host host(map_.c_str());
  Place p = place_of(host, "C:\\GAMES", "\xB0\x80.TXT");
  Opened o = host.open_append(p);
  ASSERT_NE(o.file, no_file);
  ASSERT_FALSE(host.write(o.file, "ab", 2).failed());
  // Closed before reading back, because get does not share the file with a writer.
  host.close(o.file);
  // The two bytes 0xB0 0x80 of the DOS name are U+2591 U+00C7 on disk, in the same order.
  EXPECT_EQ(get(root_ + L"\\c\\Games\\\u2591\u00C7.TXT"), "ab");
}

TEST_F(Win32HostTest, AReplacementTakesThePlaceAndKeepsTheAttributes) {
  const std::wstring target = root_ + L"\\c\\Games\\BULL.ANS";
  put(target, "old", FILE_ATTRIBUTE_HIDDEN);
  Win32Host host(map_.c_str());
  Place p = place_of(host, "C:\\GAMES", "BULL.ANS");
  Opened o = host.open_replacement(p);
  ASSERT_NE(o.file, no_file);
  // The new content goes into a temporary file beside the target, which keeps its old content
  // until the commit.
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L".zentu-"), 1);
  ASSERT_FALSE(host.write(o.file, "new", 3).failed());
  ASSERT_TRUE(host.commit_replacement(o.file));
  EXPECT_EQ(get(target), "new");
  // The hidden attribute comes from the old file. The temporary is hidden as well, but a target
  // that did not exist before ends up visible, as a later test shows.
  EXPECT_NE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L".zentu-"), 0);
}

TEST_F(Win32HostTest, AReplacementHoldsItsDirectoryUntilTheCommit) {
  const std::wstring games = root_ + L"\\c\\Games";
  const std::wstring moved = root_ + L"\\c\\Moved";
  Win32Host host(map_.c_str());
  Opened o = host.open_replacement(place_of(host, "C:\\GAMES", "BULL.ANS"));
  // The open replacement is what holds the directory, so without a file here the failed move below
  // would prove nothing.
  ASSERT_NE(o.file, no_file);
  // Nothing can put another directory in its place meanwhile.
  EXPECT_FALSE(MoveFileW(games.c_str(), moved.c_str()));
  ASSERT_FALSE(host.write(o.file, "new", 3).failed());
  // Syncing leaves the replacement open and still to be committed.
  ASSERT_FALSE(host.sync_file(o.file).failed());
  ASSERT_TRUE(host.commit_replacement(o.file));
  EXPECT_EQ(get(games + L"\\BULL.ANS"), "new");
  EXPECT_EQ(count_named(games, L".zentu-"), 0);
  // The move succeeds now, so the commit has let go of the directory as well as of the file.
  ASSERT_TRUE(MoveFileW(games.c_str(), moved.c_str()));
  MoveFileW(moved.c_str(), games.c_str());
}

TEST_F(Win32HostTest, ASecondHardLinkInTheAccountsOwnDirectoryOpens) {
  // Wine makes host hard links and tells them as the account's files in
  // a directory only it may write; the refusals are the link rule's unit
  // test's and the end-to-end tests'.
  const std::wstring ranks = root_ + L"\\c\\Games\\RANKS.KDV";
  put(ranks, "ranks");
  // The second name lies outside the mapped drive, so the file has two links while only one of
  // them can be reached through C:.
  ASSERT_TRUE(CreateHardLinkW((root_ + L"\\second").c_str(), ranks.c_str(), nullptr));
  Win32Host host(map_.c_str());
  Opened o = host.open_read(place_of(host, "C:\\GAMES", "RANKS.KDV"));
  ASSERT_NE(o.file, no_file) << o.error.code;
  char buf[16];
  // Five bytes are the whole of "ranks". A read gives what there is, not the 16 bytes asked for.
  EXPECT_EQ(host.read(o.file, buf, sizeof buf), 5);
  host.close(o.file);
}

TEST_F(Win32HostTest, AReadOnlyTargetCannotBeOpened) {
  const std::wstring target = root_ + L"\\c\\Games\\BULL.ANS";
  put(target, "old", FILE_ATTRIBUTE_READONLY);
  Win32Host host(map_.c_str());
  // The refusal comes at the opening, before a caller has written anything that could not be
  // committed.
  Opened o = host.open_replacement(place_of(host, "C:\\GAMES", "BULL.ANS"));
  EXPECT_EQ(o.file, no_file);
  EXPECT_EQ(o.error.kind, HostError::denied);
  EXPECT_EQ(get(target), "old");
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L".zentu-"), 0);
}

TEST_F(Win32HostTest, ATargetHeldOpenWithoutSharingKeepsTheOldFile) {
  const std::wstring target = root_ + L"\\c\\Games\\BULL.ANS";
  put(target, "old");
  Win32Host host(map_.c_str());
  Opened o = host.open_replacement(place_of(host, "C:\\GAMES", "BULL.ANS"));
  ASSERT_NE(o.file, no_file);
  ASSERT_FALSE(host.write(o.file, "new", 3).failed());
  // Opened with no sharing, and only after the replacement was opened: the block is met by the
  // commit alone.
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ULONGLONG t0 = GetTickCount64();
  EXPECT_FALSE(host.commit_replacement(o.file));
  // The commit keeps trying for about replace_retry_ms before it gives up. The 100 ms of slack
  // allow for the coarse steps of GetTickCount64.
  EXPECT_GE(GetTickCount64() - t0, Win32Host::replace_retry_ms - 100);
  CloseHandle(held);
  // The reason is the system's, not a bare failure.
  const HostError why = host.last_failure();
  // Which of the two codes arrives depends on the call that meets the open handle, so either is
  // accepted.
  EXPECT_TRUE(why.code == ERROR_SHARING_VIOLATION || why.code == ERROR_ACCESS_DENIED) << why.code;
  EXPECT_EQ(get(target), "old");
  // A failed commit removes its temporary too. The caller has nothing left to clean up, and the
  // new content is gone.
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L".zentu-"), 0);
}

// Runs as a thread and takes over the handle it is given: once the thread has started, the test
// must not close that handle itself. The 200 ms lie well within the time that the host keeps
// trying.
DWORD WINAPI release_soon(void* handle) {
  Sleep(200);
  CloseHandle(static_cast<HANDLE>(handle));
  return 0;
}

// A BBS that shows the bulletin lets go of it within the second that a
// replacement waits.
TEST_F(Win32HostTest, ATargetReleasedWithinTheWaitIsReplaced) {
  const std::wstring target = root_ + L"\\c\\Games\\BULL.ANS";
  put(target, "old");
  Win32Host host(map_.c_str());
  Opened o = host.open_replacement(place_of(host, "C:\\GAMES", "BULL.ANS"));
  ASSERT_NE(o.file, no_file);
  ASSERT_FALSE(host.write(o.file, "new", 3).failed());
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  HANDLE releaser = CreateThread(nullptr, 0, release_soon, held, 0, nullptr);
  ASSERT_NE(releaser, nullptr);
  EXPECT_TRUE(host.commit_replacement(o.file));
  // Waits for the thread to end before its handle is closed and the directory is checked.
  WaitForSingleObject(releaser, INFINITE);
  CloseHandle(releaser);
  EXPECT_EQ(get(target), "new");
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L".zentu-"), 0);
}

// The note is waited for as a bulletin is, then fails with its reason.
TEST_F(Win32HostTest, ANoteHeldOpenIsWaitedForThenFailsWithItsReason) {
  const std::wstring note = root_ + L"\\c\\Games\\NOTE.TXT";
  put(note, "one\r\n");
  Win32Host host(map_.c_str());
  // Looked up before the file is held, so the same Place serves both openings and the waiting is
  // that of open_append alone.
  const Place p = place_of(host, "C:\\GAMES", "NOTE.TXT");
  HANDLE held = CreateFileW(note.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  HANDLE releaser = CreateThread(nullptr, 0, release_soon, held, 0, nullptr);
  ASSERT_NE(releaser, nullptr);
  // Blocks until the thread lets go of the note, then succeeds without the caller having to try
  // again.
  Opened o = host.open_append(p);
  WaitForSingleObject(releaser, INFINITE);
  CloseHandle(releaser);
  ASSERT_NE(o.file, no_file);
  ASSERT_FALSE(host.write(o.file, "two\r\n", 5).failed());
  host.close(o.file);
  EXPECT_EQ(get(note), "one\r\ntwo\r\n");

  // Second round, with nobody to release the file: the same call now has to run out its wait and
  // fail.
  held = CreateFileW(note.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ULONGLONG t0 = GetTickCount64();
  o = host.open_append(p);
  EXPECT_GE(GetTickCount64() - t0, Win32Host::replace_retry_ms - 100);
  CloseHandle(held);
  EXPECT_EQ(o.file, no_file);
  // The code is that of the sharing conflict itself, kept through all the tries, so the text below
  // can name the real cause instead of a general refusal.
  EXPECT_EQ(o.error.code, static_cast<int>(ERROR_SHARING_VIOLATION));
  char text[256];
  host.error_text(o.error, text, sizeof text);
  EXPECT_STRNE(text, "Permission denied");
  EXPECT_EQ(get(note), "one\r\ntwo\r\n");
}

TEST_F(Win32HostTest, CloseAllRemovesTheTemporaryFiles) {
  Win32Host host(map_.c_str());
  Opened a = host.open_replacement(place_of(host, "C:\\GAMES", "A.TXT"));
  Opened b = host.open_replacement(place_of(host, "C:\\GAMES", "B.TXT"));
  ASSERT_NE(a.file, no_file);
  ASSERT_NE(b.file, no_file);
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L".zentu-"), 2);
  // Neither replacement was committed, so both are given up: the temporaries go and no target
  // appears.
  host.close_all();
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L".zentu-"), 0);
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L"A.TXT"), 0);
}

TEST_F(Win32HostTest, ATemporaryIsHiddenHeldAndItsBulletinIsNot) {
  const std::wstring games = root_ + L"\\c\\Games";
  Win32Host host(map_.c_str());
  Opened o = host.open_replacement(place_of(host, "C:\\GAMES", "NEW.TXT"));
  ASSERT_NE(o.file, no_file);
  WIN32_FIND_DATAW data;
  // The end of a temporary's name is not known beforehand, so it is found by its prefix.
  HANDLE search = FindFirstFileW((games + L"\\.zentu-*").c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  const std::wstring temp = games + L"\\" + data.cFileName;
  EXPECT_NE(GetFileAttributesW(temp.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // No other process may open it for deletion while the run holds it.
  HANDLE other = CreateFileW(temp.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  ASSERT_FALSE(host.write(o.file, "new", 3).failed());
  ASSERT_TRUE(host.commit_replacement(o.file));
  // There was no old file whose attributes could be kept, so the commit has to clear the
  // temporary's hidden attribute, or the new file would stay out of sight.
  EXPECT_EQ(GetFileAttributesW((games + L"\\NEW.TXT").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(Win32TempFiles, NamesAndAges) {
  // A temporary's name is the prefix, in lower case, and exactly six letters or digits. Anything
  // else is not the host's to delete.
  for (const wchar_t* name : {L".zentu-abc123", L".zentu-ZZZZZZ", L".zentu-000000"})
    EXPECT_TRUE(is_temp_file_name(name));
  for (const wchar_t* name : {L".zentu-abc12", L".zentu-abc1234", L".zentu-abc_12", L"zentu-abc123",
                              L".ZENTU-abc123", L".zentu-"})
    EXPECT_FALSE(is_temp_file_name(name));
  // File times count in steps of 100 ns, ten million to the second.
  constexpr std::uint64_t second = 10000000ULL;
  const std::uint64_t now = 1000 * second;
  // Exactly 60 seconds is still fresh, and a single tick more is stale.
  EXPECT_FALSE(is_stale_write(now - 60 * second, now));
  EXPECT_TRUE(is_stale_write(now - 60 * second - 1, now));
  // The times are unsigned, so a plain now - written would wrap to a huge age here and get a new
  // file deleted.
  EXPECT_FALSE(is_stale_write(now + second, now));  // from the future
}

TEST_F(Win32HostTest, TheFirstReplacementInADirectorySweepsOnlyStaleLeftovers) {
  const std::wstring games = root_ + L"\\c\\Games\\";
  // Makes a leftover whose last write lies the given number of seconds back. The time is set
  // through a second handle after put has finished, since writing would set it to the present
  // again.
  const auto aged = [&](const wchar_t* name, std::uint64_t seconds_ago) {
    const std::wstring p = games + name;
    put(p, "left over");
    HANDLE h = CreateFileW(p.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    const std::uint64_t t = file_time_now() - seconds_ago * 10000000ULL;
    // A FILETIME holds the 64-bit time as two halves, the low one first.
    FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
    return p;
  };
  aged(L".zentu-stale1", 120);
  // Four leftovers and only the first may go: this one is too young, the next has eight characters
  // after the prefix instead of six, and the last is old and well named but held open.
  const std::wstring fresh = aged(L".zentu-fresh1", 5);
  const std::wstring other = aged(L".zentu-toolong1", 120);
  const std::wstring held = aged(L".zentu-held01", 120);
  // A run still writing holds its temporary without delete sharing.
  HANDLE holder = CreateFileW(held.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  Win32Host host(map_.c_str());
  // Opening a replacement triggers the sweep of its directory, before anything is written or
  // committed.
  Opened o = host.open_replacement(place_of(host, "C:\\GAMES", "A.TXT"));
  ASSERT_NE(o.file, no_file);
  EXPECT_EQ(GetFileAttributesW((games + L".zentu-stale1").c_str()), INVALID_FILE_ATTRIBUTES);
  for (const std::wstring& kept : {fresh, other, held})
    EXPECT_NE(GetFileAttributesW(kept.c_str()), INVALID_FILE_ATTRIBUTES) << narrow(kept);
  host.close_all();
  // Closed here so that TearDown can delete the file.
  CloseHandle(holder);
}

TEST_F(Win32HostTest, ModifiedTimeInUnixSeconds) {
  const std::wstring path = root_ + L"\\c\\Games\\KDV.CFG";
  put(path, "x");
  // 1700000000 = 2023-11-14 22:13:20 UTC, as 100 ns ticks since 1601.
  const ULONGLONG ticks = (1700000000ULL + 11644473600ULL) * 10000000ULL + 9999999ULL;
  FILETIME t{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
  CloseHandle(h);
  Win32Host host(map_.c_str());
  Seconds s = 0;
  ASSERT_TRUE(host.modified_time(place_of(host, "C:\\GAMES", "KDV.CFG"), &s));
  EXPECT_EQ(s, 1700000000);
}

TEST_F(Win32HostTest, StartsInTheDirectoryAndTellsTheExitCode) {
  // The full path of cmd.exe is used, so the test does not depend on PATH.
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::string cmd = narrow(std::wstring(system) + L"\\cmd.exe");
  Win32Host host(map_.c_str());
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  // The words are what a DOS runtime would make of the tail; cmd.exe reads
  // the tail itself.
  const char* argv[] = {cmd.c_str(), "/c", "cd>where.txt&exit", "7", nullptr};
  StartRequest request;
  request.argv = argv;
  request.directory = &dir;
  // The tail is everything after the program's name, its leading blank included.
  request.tail = " /c cd>where.txt&exit 7";
  Ended e = host.start_and_wait(request);
  ASSERT_EQ(e.how, Ended::exited);
  EXPECT_EQ(e.value, 7);
  // The output file has no directory in its name, so finding it in Games already shows where the
  // program started. Its text must say the same.
  std::string where = get(root_ + L"\\c\\Games\\where.txt");
  std::string want = narrow(root_ + L"\\c\\Games");
  // The narrow form has forward slashes while cd prints backslashes, so one side is converted
  // before comparing.
  for (char& c : want) c = c == '/' ? '\\' : c;
  EXPECT_EQ(_stricmp(where.substr(0, where.find('\r')).c_str(), want.c_str()), 0) << where;
}

TEST_F(Win32HostTest, TheTailGoesAsBuiltAndTheOutputToTheFileGiven) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::string cmd = narrow(std::wstring(system) + L"\\cmd.exe");
  Win32Host host(map_.c_str());
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  Place log;
  ASSERT_TRUE(host.place_as_given(dir, "OUT.LOG", log));
  Opened out = host.open_append(log);
  ASSERT_NE(out.file, no_file);
  ASSERT_FALSE(host.write(out.file, "first\r\n", 7).failed());
  const char* argv[] = {cmd.c_str(), "/c", "echo", "a", "b", "\x82", nullptr};
  StartRequest request;
  request.argv = argv;
  request.directory = &dir;
  // Blanks kept as they stand; a code page 437 byte (e acute) arrives as its character.
  request.tail = " /c echo a   b \x82";
  // The child writes through the file the host already has open, so its output follows the seven
  // bytes written above.
  request.output = out.file;
  Ended e = host.start_and_wait(request);
  host.close(out.file);
  ASSERT_EQ(e.how, Ended::exited);
  EXPECT_EQ(e.value, 0);
  const std::string got = get(root_ + L"\\c\\Games\\OUT.LOG");
  EXPECT_EQ(got.substr(0, 7), "first\r\n");
  // Position 7 is right behind "first\r\n", and the match needs all three blanks between a and b.
  // Rebuilding the command from argv would have left only one.
  EXPECT_EQ(got.find("a   b "), 7u) << got;
}

TEST_F(Win32HostTest, ARunnerGetsItsOwnWordsQuoted) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  const std::string cmd = narrow(std::wstring(system) + L"\\cmd.exe");
  Win32Host host(map_.c_str());
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  Place log;
  ASSERT_TRUE(host.place_as_given(dir, "RUNNER.LOG", log));
  Opened out = host.open_append(log);
  ASSERT_NE(out.file, no_file);
  // No tail: a runner's words, from its template, are its command.
  // echo shows its command line as it stands: each word as a Windows
  // program's C runtime would split it back.
  const char* argv[] = {cmd.c_str(), "/c", "echo", "a  b", "q\"r", "p\\", "d\\\"e", "", nullptr};
  StartRequest request;
  request.argv = argv;
  request.directory = &dir;
  request.output = out.file;
  Ended e = host.start_and_wait(request);
  host.close(out.file);
  ASSERT_EQ(e.how, Ended::exited);
  EXPECT_EQ(get(root_ + L"\\c\\Games\\RUNNER.LOG"),
            "\"a  b\" \"q\\\"r\" p\\ \"d\\\\\\\"e\" \"\"\r\n");
}

TEST_F(Win32HostTest, ABatchFileIsStartedThroughCmdWithItsTailMasked) {
  // The batch file shows its words as cmd.exe hands them on.
  put(root_ + L"\\c\\Games\\SHOW.BAT", "@echo off\r\necho [%*]> args.txt\r\nexit /b 5\r\n");
  Win32Host host(map_.c_str());
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  const Place bat = place_of(host, "C:\\GAMES", "SHOW.BAT");
  EXPECT_TRUE(host.is_batch_file(bat));
  // Held from the check to the start, so the file that runs is the one that was looked at.
  const Opened held = host.hold_program(bat);
  ASSERT_NE(held.file, no_file);
  const char* argv[] = {bat.path, "John", nullptr};
  StartRequest request;
  request.argv = argv;
  request.directory = &dir;
  // As it would come unmasked: the host masks it all the same.
  request.tail = " John & echo PWNED> made.txt \"a b\" 100% !x! ^(y)|z<w";
  // Hands the hold to the request, and start_and_wait gives it back. The test does not close it.
  request.held[0] = held.file;
  Ended e = host.start_and_wait(request);
  ASSERT_EQ(e.how, Ended::exited);
  // The batch file's own exit code comes through the cmd.exe that ran it.
  EXPECT_EQ(e.value, 5);
  EXPECT_EQ(get(root_ + L"\\c\\Games\\args.txt"),
            "[John _ echo PWNED_ made.txt _a b_ 100_ _x_ __y__z_w]\r\n");
  // Each character with a meaning to cmd.exe became an underscore, so "^(y)|z<w" arrives as
  // "__y__z_w". The "> made.txt" was plain text and created no file.
  EXPECT_EQ(get(root_ + L"\\c\\Games\\made.txt"), "<missing>");
  // The hold was given back once it had started.
  HANDLE h = CreateFileW((root_ + L"\\c\\Games\\SHOW.BAT").c_str(), GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Opening for writing with no sharing works only if no other handle is open on the file.
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(Win32HostTest, ABatchRunnerGetsItsWordsQuotedForCmd) {
  put(root_ + L"\\c\\Games\\RUN.CMD", "@echo off\r\necho [%*]> args.txt\r\n");
  Win32Host host(map_.c_str());
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  const Place cmd = place_of(host, "C:\\GAMES", "RUN.CMD");
  // Without a tail these words are quoted for cmd.exe, not masked. A comma or parentheses call for
  // quotes here as much as a blank or "&" does, while "-c" and "p\" go as they are.
  const char* argv[] = {cmd.path, "-c", "KDV.COM a & b", "x,y", "p\\", "", "(z)", nullptr};
  StartRequest request;
  request.argv = argv;
  request.directory = &dir;
  Ended e = host.start_and_wait(request);
  ASSERT_EQ(e.how, Ended::exited);
  EXPECT_EQ(get(root_ + L"\\c\\Games\\args.txt"),
            "[-c \"KDV.COM a & b\" \"x,y\" p\\ \"\" \"(z)\"]\r\n");
  // A word with what cmd.exe expands or ends its quotes with starts nothing.
  for (const char* word : {"100%", "!x!", "a\"b"}) {
    // Clears the result of the run before, so that "<missing>" below proves that nothing ran.
    DeleteFileW((root_ + L"\\c\\Games\\args.txt").c_str());
    const char* bad[] = {cmd.path, "-c", word, nullptr};
    request.argv = bad;
    e = host.start_and_wait(request);
    // Quotes do not stop cmd.exe from expanding % or !, and an inner quote would end them. The
    // host therefore refuses the start instead of passing on a changed word.
    EXPECT_EQ(e.how, Ended::not_started) << word;
    EXPECT_EQ(e.error.kind, HostError::not_quotable) << word;
    EXPECT_EQ(get(root_ + L"\\c\\Games\\args.txt"), "<missing>") << word;
  }
}

TEST_F(Win32HostTest, BatchFilesByTheirNameAndTheirPath) {
  CreateDirectoryW((root_ + L"\\c\\100%").c_str(), nullptr);
  put(root_ + L"\\c\\100%\\KDV.BAT", "@echo off\r\n");
  // All five files have the same batch text, so only the extension can tell them apart. Those that
  // are no batch files are refused because they do not begin with MZ.
  for (const wchar_t* name : {L"KDV.BAT", L"kdv.cmd", L"KDV.BATX", L"KDV.EXE", L"BAT"})
    put(root_ + L"\\c\\Games\\" + name, "@echo off\r\n");
  Win32Host host(map_.c_str());
  struct Case {
    const char* name;
    bool batch;
  } cases[] = {{"KDV.BAT", true},
               {"kdv.cmd", true},
               {"KDV.BATX", false},
               {"KDV.EXE", false},
               {"BAT", false}};
  for (const Case& c : cases) {
    const Place p = place_of(host, "C:\\GAMES", c.name);
    EXPECT_EQ(host.is_batch_file(p), c.batch) << c.name;
    // cmd.exe reads a batch file whatever its first bytes.
    EXPECT_EQ(host.may_start(p).kind, c.batch ? HostError::none : HostError::refused) << c.name;
  }
  // Here the percent sign is in the directory, not in a word: the path of the batch file also goes
  // through cmd.exe and cannot be quoted either.
  const Place in_percent = place_of(host, "C:\\100%", "KDV.BAT");
  EXPECT_EQ(host.may_start(in_percent).kind, HostError::not_quotable);
  const char* argv[] = {in_percent.path, nullptr};
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  StartRequest request;
  request.argv = argv;
  request.directory = &dir;
  request.tail = " x";
  // Starting makes the same check by itself, so a caller that skipped may_start gets the same
  // refusal.
  EXPECT_EQ(host.start_and_wait(request).error.kind, HostError::not_quotable);
}

TEST_F(Win32HostTest, AHeldProgramCanBeNeitherWrittenNorRemoved) {
  const std::wstring path = root_ + L"\\c\\Games\\KDV.EXE";
  put(path, "MZ");
  Win32Host host(map_.c_str());
  const Place p = place_of(host, "C:\\GAMES", "KDV.EXE");
  const Opened held = host.hold_program(p);
  ASSERT_NE(held.file, no_file);
  // Shares reading and writing, so the refusal is due to the hold and not to this opener.
  HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(w, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_FALSE(MoveFileW(path.c_str(), (root_ + L"\\c\\Games\\OLD.EXE").c_str()));
  // Reading and the checks go on.
  EXPECT_EQ(host.may_start(p).kind, HostError::none);
  EXPECT_EQ(get(path), "MZ");
  host.close(held.file);
  // Asks for the file alone, which succeeds only once the hold is really gone.
  w = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                  nullptr);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  // While another process writes it, it cannot be held.
  const Opened refused = host.hold_program(p);
  EXPECT_EQ(refused.file, no_file);
  EXPECT_EQ(refused.error.kind, HostError::denied);
  CloseHandle(w);
}

TEST_F(Win32HostTest, ReadAtLeavesThePositionOfRead) {
  put(root_ + L"\\c\\Games\\DATA.BIN", "0123456789");
  Win32Host host(map_.c_str());
  Opened o = host.open_read(place_of(host, "C:\\GAMES", "DATA.BIN"));
  ASSERT_NE(o.file, no_file);
  char buf[8] = {};
  ASSERT_EQ(host.read(o.file, buf, 2), 2);
  // Eight bytes are asked for at offset 6 of a file of 10, so four come back. Reading at the end
  // or beyond it gives 0, not an error.
  EXPECT_EQ(host.read_at(o.file, 6, buf, 8), 4);
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(host.read_at(o.file, 10, buf, 8), 0);
  // 2^40 has only zeros in its low 32 bits. An offset cut to 32 bits would read from the start and
  // return eight bytes.
  EXPECT_EQ(host.read_at(o.file, 1ULL << 40, buf, 8), 0);
  // The first read stopped after two bytes, and this one goes on with "234" whatever read_at did
  // in between.
  ASSERT_EQ(host.read(o.file, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "234");
  host.close(o.file);
}

TEST_F(Win32HostTest, ACommandIsFoundOnPathWithItsExtensions) {
  CreateDirectoryW((root_ + L"\\c\\Bin one").c_str(), nullptr);
  CreateDirectoryW((root_ + L"\\c\\Bin2").c_str(), nullptr);
  CreateDirectoryW((root_ + L"\\c\\Bin2\\tool").c_str(), nullptr);  // a directory is no command
  put(root_ + L"\\c\\Bin2\\tool.exe", "MZ");
  put(root_ + L"\\c\\Bin one\\other.cmd", "@echo off");
  // Static because 32767 wide characters take about 64 KB, a lot for the stack. It is also the
  // longest value an environment variable can have.
  static wchar_t saved_path[32767];
  const DWORD kept = GetEnvironmentVariableW(L"PATH", saved_path, 32767);
  // Has the awkward entries of a real PATH: a relative one, an empty one, one in quotes with a
  // blank in it and one with a trailing backslash. The results must come without the quotes and
  // without a doubled separator.
  const std::wstring path = L"relative;;\"" + root_ + L"\\c\\Bin one\";" + root_ + L"\\c\\Bin2\\";
  SetEnvironmentVariableW(L"PATH", path.c_str());
  SetEnvironmentVariableW(L"PATHEXT", L".COM;.EXE;.CMD");
  Win32Host host(map_.c_str());
  Place found;
  ASSERT_TRUE(host.find_command("tool", found));
  EXPECT_EQ(_stricmp(found.path, (narrow(root_ + L"\\c\\Bin2") + "/tool.exe").c_str()), 0)
      << found.path;
  ASSERT_TRUE(host.find_command("other", found));
  // The extension is spelled as in PATHEXT, not as on disk, where the file is other.cmd.
  EXPECT_STREQ(found.name().data(), "other.CMD");
  EXPECT_FALSE(host.find_command("none", found));
  // An absolute path is neither searched for nor checked for existence. Only its slashes are
  // turned.
  ASSERT_TRUE(host.find_command("D:\\DOSBox\\dosbox.exe", found));  // taken as it is
  EXPECT_STREQ(found.path, "D:/DOSBox/dosbox.exe");
  // A relative path with a directory in it is neither a bare name to look up on PATH nor a full
  // path, so it is refused.
  EXPECT_FALSE(host.find_command("bin\\dosbox.exe", found));
  EXPECT_STREQ(host.environment("PATHEXT"), ".COM;.EXE;.CMD");
  EXPECT_EQ(host.environment("ZENTU_NO_SUCH_VARIABLE"), nullptr);
  // The environment belongs to the whole process, so PATH is put back for later tests. A length of
  // 0 means there was nothing to save, and the variable is then removed.
  SetEnvironmentVariableW(L"PATH", kept > 0 && kept < 32767 ? saved_path : nullptr);
  SetEnvironmentVariableW(L"PATHEXT", nullptr);
}

TEST_F(Win32HostTest, AProgramThatIsNotThereIsNotStarted) {
  Win32Host host(map_.c_str());
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  const std::string missing = dir.path + std::string("/NONE.EXE");
  const char* argv[] = {missing.c_str(), nullptr};
  StartRequest request;
  request.argv = argv;
  request.directory = &dir;
  Ended e = host.start_and_wait(request);
  // A start that fails is told apart from a program that ran and ended badly: how says that
  // nothing ran, and error says why.
  EXPECT_EQ(e.how, Ended::not_started);
  EXPECT_EQ(e.error.kind, HostError::missing);
}

TEST_F(Win32HostTest, HostPathsOfTheSysopResolveBothSeparatorsAndRelativeOnes) {
  put(root_ + L"\\c\\Games\\f.txt", "x");
  Win32Host host(map_.c_str());
  const std::string games = narrow(root_ + L"\\c\\Games");
  HostDirectory dir;
  ASSERT_TRUE(host.host_directory("Games", dir));  // from the working directory, C:
  EXPECT_EQ(_stricmp(dir.path, games.c_str()), 0) << dir.path;
  std::string back = games;
  for (char& c : back) c = c == '/' ? '\\' : c;
  // The trailing backslash is dropped, so both spellings give the same path.
  ASSERT_TRUE(host.host_directory((back + "\\").c_str(), dir));
  EXPECT_EQ(_stricmp(dir.path, games.c_str()), 0) << dir.path;
  EXPECT_FALSE(host.host_directory((back + "\\f.txt").c_str(), dir));
  EXPECT_FALSE(host.host_directory("missing", dir));
  Place place;
  // The file itself need not exist, only its directory, so this serves for a log still to be made.
  ASSERT_TRUE(host.host_file_place((back + "\\new.log").c_str(), place));
  EXPECT_EQ(_stricmp(place.path, (games + "/new.log").c_str()), 0) << place.path;
  EXPECT_STREQ(place.name().data(), "new.log");
  ASSERT_TRUE(host.host_file_place("Games/f.txt", place));
  EXPECT_EQ(_stricmp(place.path, (games + "/f.txt").c_str()), 0) << place.path;
  // Refused in turn: no file name, a name that is a directory, a directory that is missing, a path
  // relative to a drive's own current directory, and a wildcard.
  for (const char* bad : {"Games\\", "Games\\..", "missing\\x.log", "C:x.log", "Games\\a*.log"})
    EXPECT_FALSE(host.host_file_place(bad, place)) << bad;
}

TEST_F(Win32HostTest, AProgramStartsWithMz) {
  // The length is given because the text contains a null, which would otherwise end the string
  // after three bytes.
  put(root_ + L"\\c\\Games\\PROG.EXE", std::string("MZ\x90\0", 4));
  put(root_ + L"\\c\\Games\\TEXT.EXE", "not a program\r\n");
  put(root_ + L"\\c\\Games\\M.EXE", "M");
  Win32Host host(map_.c_str());
  EXPECT_EQ(host.may_start(place_of(host, "C:\\GAMES", "PROG.EXE")).kind, HostError::none);
  // M.EXE is shorter than the two bytes checked. A short read has to count as no program, not as a
  // failure of reading.
  for (const char* name : {"TEXT.EXE", "M.EXE"}) {
    const HostError e = host.may_start(place_of(host, "C:\\GAMES", name));
    EXPECT_EQ(e.kind, HostError::refused) << name;
    EXPECT_EQ(e.code, static_cast<int>(ERROR_BAD_EXE_FORMAT)) << name;
  }
  EXPECT_EQ(host.may_start(place_of(host, "C:\\GAMES", "NONE.EXE")).kind, HostError::missing);
}

TEST_F(Win32HostTest, ADirectoryMayBeWrittenAndAFileIsNoDirectory) {
  put(root_ + L"\\c\\Games\\f.txt", "x");
  Win32Host host(map_.c_str());
  HostDirectory dir;
  ASSERT_TRUE(host.find_directory("C:\\GAMES", dir));
  EXPECT_EQ(host.may_write_directory(dir).kind, HostError::none);
  // ".", ".." and f.txt: nothing was created.
  EXPECT_EQ(count_named(root_ + L"\\c\\Games", L""), 3);
  HostDirectory file;
  // The path is written straight into the structure, since find_directory would not give a file as
  // a directory.
  std::snprintf(file.path, sizeof file.path, "%s/f.txt", dir.path);
  EXPECT_EQ(host.may_write_directory(file).kind, HostError::not_a_file);
  std::snprintf(file.path, sizeof file.path, "%s/none", dir.path);
  // Missing and not a directory are told apart, so the message can say which it is.
  EXPECT_EQ(host.may_write_directory(file).kind, HostError::missing);
}

TEST_F(Win32HostTest, ProcessIdDefaultMapAndErrorTexts) {
  Win32Host mapped(map_.c_str());
  EXPECT_EQ(mapped.process_id(), static_cast<long>(GetCurrentProcessId()));
  EXPECT_FALSE(mapped.default_drive_map());
  Win32Host system(nullptr);
  EXPECT_TRUE(system.default_drive_map());
  char text[64];
  HostError e;
  e.kind = HostError::missing;
  // With no system code set, the text comes from the kind alone. Once a code is set below, the
  // system's own message is used.
  mapped.error_text(e, text, sizeof text);
  EXPECT_STREQ(text, "No such file or directory");
  e.code = static_cast<int>(ERROR_FILE_NOT_FOUND);
  mapped.error_text(e, text, sizeof text);
  const std::string got = text;
  EXPECT_FALSE(got.empty());
  // System messages end in a line break, which has to be cut off so that the text fits into a
  // line.
  EXPECT_EQ(got.find_first_of("\r\n"), std::string::npos) << got;
  char small[5];
  mapped.error_text(e, small, sizeof small);
  // Five bytes hold four characters and the null: a long message is cut and still terminated.
  EXPECT_EQ(std::string(small), got.substr(0, 4));
}

TEST_F(Win32HostTest, ConsoleTextGoesOutWithCrLf) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &sa, 0));
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  // Standard output is pointed at the pipe before the host is built, so the host finds the pipe
  // whenever it looks the handle up.
  SetStdHandle(STD_OUTPUT_HANDLE, write_end);
  Win32Host host(map_.c_str());
  // Six bytes in all: a, LF, b, CR, LF and 0xB0.
  host.write_console("a\nb\r\n\xB0", 6);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(write_end);
  char buf[32];
  DWORD got = 0;
  ReadFile(read_end, buf, sizeof buf, &got, nullptr);
  CloseHandle(read_end);
  // Each LF gets a CR before it without a look at what precedes it, so a CR LF in the input comes
  // out as CR CR LF. Into a pipe the byte 0xB0 goes unconverted.
  EXPECT_EQ(std::string(buf, got), std::string("a\r\nb\r\r\n\xB0"));
}

}  // namespace
}  // namespace zentu
