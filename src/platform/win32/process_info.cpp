// The Windows host: the process's id and rights, and the system's error texts.
#include <cstring>

#include "platform/host_error_text.hpp"
#include "platform/win32/arguments.hpp"
#include "platform/win32/host.hpp"

namespace zentu {
namespace {

// text into out (size bytes, terminator included), cut to fit.
void copy_text(const char* text, char* out, std::size_t size) {
  std::size_t length = std::strlen(text);
  if (length > size - 1) length = size - 1;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

// The result points into environment_value_, which every call shares, so a caller that needs it
// longer has to copy it before the next call.
const char* Win32Host::environment(const char* name) {
  wchar_t wide[256];
  std::size_t n = 0;
  for (; name[n] != '\0'; ++n) {
    // A name of 255 characters still fits; a longer one gives null rather than being cut, as the
    // cut name could be another variable's.
    if (n + 1 >= sizeof wide / sizeof wide[0]) return nullptr;
    wide[n] = static_cast<wchar_t>(static_cast<unsigned char>(name[n]));
  }
  wide[n] = L'\0';
  return cp437_variable(wide, environment_value_, sizeof environment_value_) ? environment_value_
                                                                             : nullptr;
}

long Win32Host::process_id() { return static_cast<long>(GetCurrentProcessId()); }

// A token that cannot be opened or queried counts as not elevated.
bool Win32Host::privileged() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool elevated =
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != 0 &&
      elevation.TokenIsElevated != 0;
  CloseHandle(token);
  return elevated;
}

void Win32Host::error_text(const HostError& error, char* out, std::size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  wchar_t wide[512];
  DWORD n = 0;
  if (error.kind == HostError::untrusted && error.code >= 0 && error.code < distrust_slots) {
    distrust_text(distrusts_[error.code], out, size);
    return;
  }
  if (error.code == device_name_code) {
    copy_text(device_name_reason, out, size);
    return;
  }
  if (error.code != 0) {
    // In English where the system has it, as every other text of the run.
    n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error.code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                       wide, static_cast<DWORD>(sizeof wide / sizeof wide[0]), nullptr);
    if (n == 0)
      n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         static_cast<DWORD>(error.code), 0, wide,
                         static_cast<DWORD>(sizeof wide / sizeof wide[0]), nullptr);
  }
  // Without its line end and final full stop's trailing blanks.
  while (n > 0 && (wide[n - 1] == L'\r' || wide[n - 1] == L'\n' || wide[n - 1] == L' ')) --n;
  char text[sizeof wide / sizeof wide[0] * 2];
  if (n > 0) {
    wide[n] = L'\0';
    if (!narrow_path(wide, text, sizeof text)) n = 0;
  }
  const char* shown = n > 0 ? text : host_error_kind_text(error.kind);
  // The hard-link rule's refusal (files.cpp): the system's own text for
  // this code tells of making links, not of the one found.
  if (error.code == ERROR_TOO_MANY_LINKS)
    shown = "Too many links (a hard link that another account may have made)";
  copy_text(shown, out, size);
}

}  // namespace zentu
