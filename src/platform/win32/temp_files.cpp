/*
 * Deletes abandoned temporary files from one directory. The sweep lists names that begin with the
 * prefix, filters them by exact name shape and by the listing's write time, and builds a full path
 * for each one left. That path is then opened, and age, file type and owner are tested on the open
 * handle before the deletion. One now value, in FILETIME ticks, serves the whole sweep.
 */
#include "platform/win32/temp_files.hpp"

#include <aclapi.h>

#include <cwchar>

#include "platform/win32/paths.hpp"

namespace zentu {
namespace {

constexpr wchar_t prefix[] = L".zentu-";
constexpr std::size_t prefix_length = sizeof prefix / sizeof prefix[0] - 1;
constexpr std::size_t random_length = 6;
constexpr std::uint64_t ticks_per_second = 10000000ULL;

std::uint64_t ticks(const FILETIME& t) {
  return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

bool owned_by(HANDLE h, PSID self, PSID owner_sid) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                    nullptr, nullptr, &descriptor);
  const bool ours = got == ERROR_SUCCESS && owner != nullptr && IsValidSid(owner) &&
                    ((self != nullptr && EqualSid(owner, self)) ||
                     (owner_sid != nullptr && EqualSid(owner, owner_sid)));
  // owner points into this block, so it can be freed only after the comparisons.
  if (descriptor != nullptr) LocalFree(descriptor);
  return ours;
}

// Opens path for deletion (it fails while a run holds it), and removes it
// through that handle when it is stale and ours.
bool remove_if_stale(const wchar_t* path, PSID self, PSID owner, std::uint64_t now) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so a link's target is neither tested nor
  // deleted.
  HANDLE h = CreateFileW(path, DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool removed = GetFileInformationByHandle(h, &info) != 0 &&
                 (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                 is_stale_write(ticks(info.ftLastWriteTime), now) && owned_by(h, self, owner);
  if (removed) {
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    removed = SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone) != 0;
  }
  CloseHandle(h);
  return removed;
}

}  // namespace

bool is_temp_file_name(const wchar_t* name) {
  if (std::wcsncmp(name, prefix, prefix_length) != 0) return false;
  const wchar_t* rest = name + prefix_length;
  // A short name ends the loop at its terminator, which is not alphanumeric, so nothing beyond it
  // is read: ".zentu-a1B2c" fails at i = 5.
  for (std::size_t i = 0; i < random_length; ++i) {
    const wchar_t c = rest[i];
    const bool alnum =
        (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    if (!alnum) return false;
  }
  return rest[random_length] == L'\0';
}

bool is_stale_write(std::uint64_t written, std::uint64_t now) {
  // The first test keeps the unsigned subtraction from wrapping when the write time is ahead of
  // now. The limit is 60 * 10000000 = 600000000 ticks, and a file exactly that old is not yet
  // stale.
  return now > written && now - written > win32_stale_after * ticks_per_second;
}

std::uint64_t file_time_now() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  return ticks(t);
}

int sweep_stale_temp_files(const wchar_t* dir, PSID self, PSID owner, std::uint64_t now) {
  wchar_t pattern[wide_path_size];
  const std::size_t n = std::wcslen(dir);
  const bool separated = n > 0 && dir[n - 1] == L'\\';
  // Counts a separator, the prefix, the star and the terminator, the separator even when dir
  // already ends in one.
  if (n + 1 + prefix_length + 2 > wide_path_size) return 0;
  std::wmemcpy(pattern, dir, n);
  std::size_t at = n;
  if (!separated) pattern[at++] = L'\\';
  const std::size_t name_at = at;
  std::wmemcpy(pattern + at, prefix, prefix_length);
  at += prefix_length;
  pattern[at++] = L'*';
  pattern[at] = L'\0';
  WIN32_FIND_DATAW data;
  HANDLE search =
      FindFirstFileExW(pattern, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int removed = 0;
  do {
    const std::size_t length = std::wcslen(data.cFileName);
    // In a do-while, continue jumps to the condition, so a skipped entry still advances the
    // search.
    if (!is_temp_file_name(data.cFileName) || name_at + length + 1 > wide_path_size) continue;
    if (!is_stale_write(ticks(data.ftLastWriteTime), now)) continue;
    std::wmemcpy(pattern + name_at, data.cFileName, length + 1);
    if (remove_if_stale(pattern, self, owner, now)) ++removed;
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return removed;
}

}  // namespace zentu
