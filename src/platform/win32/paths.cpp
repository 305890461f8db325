/*
 * Translates paths between the program's code page 437 bytes and the UTF-16 that the W functions
 * take, tests names against Windows' naming rules, and sorts system error codes into host-neutral
 * kinds. Every conversion writes into a buffer of the caller's and answers false when the result
 * does not fit. Joined paths go through the same conversion as single ones, and both device tests
 * end in the UTF-16 one. No state is kept between calls.
 */
#include "platform/win32/paths.hpp"

#include <cstring>

#include "text/ascii_case.hpp"
#include "text/cp437.hpp"

namespace zentu {

// The casts between char16_t and wchar_t below keep every value only while both have the same
// size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");

bool wide_path(const char* path, wchar_t* out, std::size_t capacity) {
  const std::size_t n = std::strlen(path);
  const bool bare_drive = n == 2 && path[1] == ':';
  if (capacity == 0) return false;
  // The length is checked before anything else is written, so a path that does not fit leaves an
  // empty string in out.
  out[0] = L'\0';
  const bool separator_first = n > 0 && (path[0] == '/' || path[0] == '\\');
  const bool unc = n > 1 && separator_first && (path[1] == '/' || path[1] == '\\');
  // "C:name" and "/name" depend on the current directory or drive, so they count as neither form
  // and stay plain at any length.
  const bool on_drive = n > 2 && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
  // A long absolute path goes in the form without the system's length limit.
  const bool extended = n >= plain_path_limit && (unc || on_drive);
  const wchar_t* lead = !extended ? L"" : unc ? L"\\\\?\\UNC" : L"\\\\?\\";
  const std::size_t lead_length = std::wcslen(lead);
  const std::size_t skip = extended && unc ? 1 : 0;  // "\\server" becomes "\\?\UNC\server"
  // The last 1 is the terminator. A drive path of 248 characters needs 4 + 248 + 1 = 253; a UNC
  // path of 300 needs 7 + 300 - 1 + 1 = 307.
  if (lead_length + n - skip + (bare_drive ? 1 : 0) + 1 > capacity) return false;
  std::wmemcpy(out, lead, lead_length);
  std::size_t end = lead_length;
  for (std::size_t i = skip; i < n; ++i) {
    const char16_t ch = cp437_to_unicode(static_cast<unsigned char>(path[i]));
    // In the extended form the system no longer takes '/' as a separator, so each one has to be
    // changed here.
    out[end++] = ch == u'/' ? L'\\' : static_cast<wchar_t>(ch);
  }
  if (bare_drive) out[end++] = L'\\';
  out[end] = L'\0';
  return true;
}

bool wide_path_in(const char* dir, const char* name, wchar_t* out, std::size_t capacity) {
  char joined[host_path_size];
  const std::size_t dir_length = std::strlen(dir);
  const std::size_t name_length = std::strlen(name);
  const bool has_separator =
      dir_length > 0 && (dir[dir_length - 1] == '/' || dir[dir_length - 1] == '\\');
  const std::size_t n = dir_length + (has_separator ? 0 : 1) + name_length;
  out[0] = L'\0';
  if (n + 1 > sizeof joined) return false;
  std::memcpy(joined, dir, dir_length);
  std::size_t at = dir_length;
  if (!has_separator) joined[at++] = '/';
  std::memcpy(joined + at, name, name_length + 1);
  // Converting the joined path lets its whole length choose the form: a dir of 240 and a name of
  // 12 make 253 characters, past the limit of 248.
  return wide_path(joined, out, capacity);
}

bool narrow_path(const wchar_t* path, char* out, std::size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  std::size_t n = 0;
  for (; path[n] != L'\0'; ++n) {
    unsigned char byte = 0;
    // One place stays free for the terminator: a size of 4 takes three characters. A failure part
    // way empties out, so no cut path is left.
    if (n + 1 >= size || !unicode_to_cp437(static_cast<char16_t>(path[n]), &byte)) {
      out[0] = '\0';
      return false;
    }
    out[n] = byte == '\\' ? '/' : static_cast<char>(byte);
  }
  out[n] = '\0';
  return true;
}

bool is_windows_file_name(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented
    // names would be refused.
    if (static_cast<unsigned char>(c) < 32) return false;
    if (std::string_view("*?<>|\":\\/").find(c) != std::string_view::npos) return false;
  }
  return true;
}

namespace {

bool same_ascii_blind(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i];
    wchar_t y = b[i];
    if (x >= L'a' && x <= L'z') x = static_cast<wchar_t>(x - L'a' + L'A');
    if (y >= L'a' && y <= L'z') y = static_cast<wchar_t>(y - L'a' + L'A');
    if (x != y) return false;
  }
  return true;
}

// A device's number: 0 to 9, or a superscript 1, 2 or 3.
bool is_device_digit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

}  // namespace

bool is_device_name(std::wstring_view name) {
  // The first dot counts, not the last: "CON .tar.gz" is cut to "CON " and then, without its
  // blank, to "CON".
  std::size_t end = name.find(L'.');
  if (end == std::wstring_view::npos) end = name.size();
  while (end > 0 && name[end - 1] == L' ') --end;
  const std::wstring_view base = name.substr(0, end);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (same_ascii_blind(base, device)) return true;
  // The size test comes first, so base[3] exists when it is read; "COM10" has five characters and
  // is no device.
  if (base.size() != 4 || !is_device_digit(base[3])) return false;
  return same_ascii_blind(base.substr(0, 3), L"COM") || same_ascii_blind(base.substr(0, 3), L"LPT");
}

bool is_device_name(std::string_view name) {
  // Only the first characters up to the extension decide: a longer base
  // than CONOUT$ names no device.
  wchar_t wide[host_name_size];
  // Keeps the loop within wide. The view passed on carries its own length, so no terminator is
  // written.
  if (name.size() >= host_name_size) name = name.substr(0, host_name_size - 1);
  for (std::size_t i = 0; i < name.size(); ++i)
    wide[i] = static_cast<wchar_t>(cp437_to_unicode(static_cast<unsigned char>(name[i])));
  return is_device_name(std::wstring_view(wide, name.size()));
}

HostError device_name_error() { return {HostError::not_a_file, device_name_code}; }

HostError host_error_from_win32(DWORD error) {
  HostError e;
  // The system's code is kept beside every kind, so that error_text can still ask for the system's
  // own message.
  e.code = static_cast<int>(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      e.kind = HostError::missing;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      e.kind = HostError::denied;
      break;
    case ERROR_DIRECTORY:
      e.kind = HostError::not_a_file;
      break;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_EXE_MARKED_INVALID:
    case ERROR_BAD_FORMAT:
      e.kind = HostError::refused;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      e.kind = HostError::too_long;
      break;
    default:
      e.kind = HostError::other;
  }
  return e;
}

// Must run before any further system call, which could replace the thread's last error;
// start_and_wait therefore takes it before closing the held files.
HostError last_host_error() { return host_error_from_win32(GetLastError()); }

}  // namespace zentu
