#include "platform/win32/temp_files.hpp"

#include <aclapi.h>

#include <cwchar>

#include "platform/host.hpp"
#include "platform/win32/relative_files.hpp"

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

// Opens name in dir for deletion (it fails while a run holds it), and
// removes it through that handle when it is stale and ours.
bool remove_if_stale(HANDLE dir, const wchar_t* name, PSID self, PSID owner, std::uint64_t now) {
  OpenRequest request;
  request.access = DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES;
  request.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  request.reparse_point_itself = true;
  DWORD error = ERROR_SUCCESS;
  HANDLE h = open_in(dir, name, request, &error);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool removed = GetFileInformationByHandle(h, &info) != 0 &&
                 (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                 is_stale_write(ticks(info.ftLastWriteTime), now) && owned_by(h, self, owner);
  if (removed) removed = remove_on_close(h) == ERROR_SUCCESS;
  CloseHandle(h);
  return removed;
}

struct Sweep {
  HANDLE dir;
  PSID self;
  PSID owner;
  std::uint64_t now;
  int removed;
};

void sweep_entry(const ListedEntry& entry, void* context) {
  Sweep& sweep = *static_cast<Sweep*>(context);
  if (entry.name_length + 1 > host_name_size) return;
  wchar_t name[host_name_size];
  std::wmemcpy(name, entry.name, entry.name_length);
  name[entry.name_length] = L'\0';
  if (!is_temp_file_name(name) || !is_stale_write(entry.written, sweep.now)) return;
  if (remove_if_stale(sweep.dir, name, sweep.self, sweep.owner, sweep.now)) ++sweep.removed;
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

int sweep_stale_temp_files(HANDLE dir, PSID self, PSID owner, std::uint64_t now) {
  Sweep sweep{dir, self, owner, now, 0};
  list_entries(dir, prefix, sweep_entry, &sweep);
  return sweep.removed;
}

}  // namespace zentu
