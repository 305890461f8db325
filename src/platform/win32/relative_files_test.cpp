// Files relative to a held directory, against the system itself (wine
// here): every check reads back through the W functions by path.
#include "platform/win32/relative_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zentu {
namespace {

// Gives each test an empty temporary directory of its own, already held through held_. put and get
// go by path, so they check the handle-based calls from outside.
class Win32RelativeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    wchar_t dir[MAX_PATH];
    GetTempFileNameW(base, L"zr", 0, dir);
    // GetTempFileNameW with 0 creates a file to reserve the name; it has to go before a directory
    // can take that name.
    DeleteFileW(dir);
    CreateDirectoryW(dir, nullptr);
    root_ = dir;
    DWORD error = ERROR_SUCCESS;
    held_ = hold_directory(root_.c_str(), &error);
    ASSERT_NE(held_, INVALID_HANDLE_VALUE) << error;
  }
  void TearDown() override {
    // The handle must be closed first, since it shares no deletion and would make the removal of
    // root_ fail.
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
    // Both removals are tried on each name, and the one that does not apply simply fails. A test
    // that uses a new name must add it here, or the directory is not empty and stays behind.
    for (const wchar_t* name : {L"A.TXT", L"B.TXT", L".zentu-abc123", L".zentu-def456", L"sub"}) {
      DeleteFileW((root_ + L"\\" + name).c_str());
      RemoveDirectoryW((root_ + L"\\" + name).c_str());
    }
    RemoveDirectoryW(root_.c_str());
  }
  void put(const wchar_t* name, const std::string& data) {
    HANDLE h = CreateFileW((root_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &done, nullptr);
    CloseHandle(h);
  }
  // Any failure to open reads as <missing>, a sharing violation included, so writers must be
  // closed first. At most 256 bytes are returned.
  std::string get(const wchar_t* name) {
    HANDLE h = CreateFileW((root_ + L"\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buf[256];
    DWORD got = 0;
    ReadFile(h, buf, sizeof buf, &got, nullptr);
    CloseHandle(h);
    return std::string(buf, got);
  }
  // DELETE is included because rename_into and remove_on_close need it on the handle.
  static OpenRequest writing(OpenIn how) {
    OpenRequest r;
    r.access = GENERIC_WRITE | DELETE;
    r.share = FILE_SHARE_READ;
    r.how = how;
    return r;
  }
  std::wstring root_;
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_F(Win32RelativeFiles, OnlyOneComponentNamesAnEntry) {
  CreateDirectoryW((root_ + L"\\sub").c_str(), nullptr);
  for (const wchar_t* name : {L"", L".", L"..", L"..\\A.TXT", L"sub\\A.TXT", L"sub/A.TXT"}) {
    DWORD error = ERROR_SUCCESS;
    EXPECT_EQ(open_in(held_, name, writing(OpenIn::new_file), &error), INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_NAME));
  }
  // Shows that the refused names left nothing behind in a subfolder that does exist.
  EXPECT_EQ(get(L"sub\\A.TXT"), "<missing>");
  // A directory is no file to open.
  DWORD error = ERROR_SUCCESS;
  // file_only keeps its default of true, which is what makes the directory fail to open.
  OpenRequest read;
  read.access = FILE_READ_DATA;
  read.share = FILE_SHARE_READ;
  EXPECT_EQ(open_in(held_, L"sub", read, &error), INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(Win32RelativeFiles, ANewFileNeverTakesAnEntryAndAMissingOneIsNotMade) {
  put(L"A.TXT", "old");
  DWORD error = ERROR_SUCCESS;
  // The lower-case name meets the existing A.TXT only if the lookup ignores case.
  EXPECT_EQ(open_in(held_, L"a.txt", writing(OpenIn::new_file), &error), INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(get(L"A.TXT"), "old");
  EXPECT_EQ(open_in(held_, L"B.TXT", writing(OpenIn::existing), &error), INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(get(L"B.TXT"), "<missing>");
}

TEST_F(Win32RelativeFiles, ARenameReplacesInOneStepAndARemovalGoesAtTheClose) {
  put(L"A.TXT", "old");
  DWORD error = ERROR_SUCCESS;
  HANDLE h = open_in(held_, L".zentu-abc123", writing(OpenIn::new_file), &error);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << error;
  DWORD done = 0;
  WriteFile(h, "new", 3, &done, nullptr);
  EXPECT_EQ(rename_into(h, held_, L"A.TXT"), static_cast<DWORD>(ERROR_SUCCESS));
  // get does not share writing, so it could not open the file while h still has write access.
  CloseHandle(h);
  EXPECT_EQ(get(L"A.TXT"), "new");
  EXPECT_EQ(get(L".zentu-abc123"), "<missing>");
  // The name is refused before the handle is used, so it does not matter that h is closed by now.
  EXPECT_EQ(rename_into(h, held_, L"..\\A.TXT"), static_cast<DWORD>(ERROR_INVALID_NAME));

  h = open_in(held_, L".zentu-def456", writing(OpenIn::new_file), &error);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << error;
  EXPECT_EQ(remove_on_close(h), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(h);
  EXPECT_EQ(get(L".zentu-def456"), "<missing>");
}

TEST_F(Win32RelativeFiles, AListingTellsTheEntriesOfItsPrefix) {
  put(L"A.TXT", "a");
  put(L".zentu-abc123", "t");
  put(L".zentu-def456", "t");
  std::vector<std::wstring> names;
  // The upper-case prefix checks that case is ignored, and A.TXT must stay out. The lambda
  // captures nothing, as a plain function pointer is needed, so the vector travels through
  // context.
  ASSERT_TRUE(list_entries(
      held_, L".ZENTU-",
      [](const ListedEntry& e, void* context) {
        static_cast<std::vector<std::wstring>*>(context)->emplace_back(e.name, e.name_length);
      },
      &names));
  // The order of a listing is up to the file system, so it is sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L".zentu-abc123", L".zentu-def456"}));
}

TEST_F(Win32RelativeFiles, AHeldDirectoryCanBeNeitherRenamedNorRemoved) {
  const std::wstring moved = root_ + L"-moved";
  EXPECT_FALSE(MoveFileW(root_.c_str(), moved.c_str()));
  // The directory is empty, so only the held handle can make this removal fail.
  EXPECT_FALSE(RemoveDirectoryW(root_.c_str()));
  CloseHandle(held_);
  // Keeps TearDown from closing the same handle twice.
  held_ = INVALID_HANDLE_VALUE;
  // The same move now succeeds, which shows that the handle was what blocked it.
  ASSERT_TRUE(MoveFileW(root_.c_str(), moved.c_str()));
  // Moved back so that TearDown finds the directory under root_.
  MoveFileW(moved.c_str(), root_.c_str());
}

}  // namespace
}  // namespace zentu
