// The Windows host: the clock, the Updated stamp and the console.
#include <cstdio>
#include <cstring>

#include "platform/win32/host.hpp"
#include "text/clock_text.hpp"
#include "text/cp437.hpp"

namespace zentu {
namespace {

// Converts between Seconds, counted from 1970, and Windows file times, counted from 1601, and
// writes program output to standard output. Both text renderings go through file_time and then
// from UTC to local time, and each sets a fallback in its buffer before a conversion can fail.
// Console output is cut at line feeds, and each piece goes out as wide characters or as raw bytes,
// depending on what the handle is.
static_assert(clock_text_size == local_time_size, "the stamp fills the host's buffer");

constexpr ULONGLONG ticks_per_second = 10000000ULL;
constexpr ULONGLONG epoch_gap = 11644473600ULL;  // seconds from 1601 to 1970

// A FILETIME counts 100 ns ticks in two 32-bit halves. The cast to unsigned is why callers clamp
// negative times to 0 first; 0 itself gives 116444736000000000 ticks.
FILETIME file_time(Seconds when) {
  const ULONGLONG ticks = (static_cast<ULONGLONG>(when) + epoch_gap) * ticks_per_second;
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFULL);
  t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return t;
}

void put_bytes(HANDLE out, const char* text, DWORD size) {
  DWORD done = 0;
  // WriteFile may take only part of the data, so the rest is offered again; a write that takes
  // nothing ends the loop instead of repeating forever.
  while (size > 0 && WriteFile(out, text, size, &done, nullptr) && done > 0) {
    text += done;
    size -= done;
  }
}

// On a console window the code page 437 characters are shown as such,
// whatever code page the console is set to.
void put_console(HANDLE out, const char* text, std::size_t size) {
  wchar_t wide[256];
  while (size > 0) {
    DWORD n = 0;
    // One byte becomes one wide character, so n counts both: 600 bytes go out as 256, 256 and 88.
    while (n < 256 && n < size) {
      wide[n] = static_cast<wchar_t>(cp437_to_unicode(static_cast<unsigned char>(text[n])));
      ++n;
    }
    DWORD done = 0;
    if (!WriteConsoleW(out, wide, n, &done, nullptr)) return;
    text += n;
    size -= n;
  }
}

}  // namespace

Seconds Win32Host::now() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  const ULONGLONG ticks = (ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime;
  // The division drops the fraction of a second.
  return static_cast<Seconds>(ticks / ticks_per_second) - static_cast<Seconds>(epoch_gap);
}

void Win32Host::local_time_text(Seconds when, char (&out)[local_time_size]) {
  out[0] = '\0';
  SYSTEMTIME utc;
  SYSTEMTIME local;
  const FILETIME t = file_time(when < 0 ? 0 : when);
  if (!FileTimeToSystemTime(&t, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return;
  CalendarTime c;
  c.year = local.wYear;
  c.month = local.wMonth;
  c.day = local.wDay;
  c.weekday = local.wDayOfWeek;
  c.hour = local.wHour;
  c.minute = local.wMinute;
  c.second = local.wSecond;
  clock_text(c, out);
}

void Win32Host::local_time_iso(Seconds when, char (&out)[iso_time_size]) {
  std::memcpy(out, "0000-00-00T00:00:00+00:00", iso_time_size);
  SYSTEMTIME utc;
  SYSTEMTIME local;
  FILETIME local_file;
  const FILETIME t = file_time(when < 0 ? 0 : when);
  if (!FileTimeToSystemTime(&t, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
      !SystemTimeToFileTime(&local, &local_file))
    return;
  const auto ticks = [](const FILETIME& f) {
    return static_cast<long long>((ULONGLONG{f.dwHighDateTime} << 32) | f.dwLowDateTime);
  };
  // The local time, read as if it were UTC, less the real UTC gives the zone's offset in minutes,
  // daylight saving included: 3.5 hours behind gives -210, printed as -03:30.
  const long long offset =
      (ticks(local_file) - ticks(t)) / static_cast<long long>(ticks_per_second) / 60;
  const long long minutes = offset < 0 ? -offset : offset;
  std::snprintf(out, sizeof out, "%04u-%02u-%02uT%02u:%02u:%02u%c%02lld:%02lld",
                unsigned{local.wYear} % 10000u, unsigned{local.wMonth}, unsigned{local.wDay},
                unsigned{local.wHour}, unsigned{local.wMinute}, unsigned{local.wSecond},
                offset < 0 ? '-' : '+', (minutes / 60) % 100, minutes % 60);
}

// Text mode, as DOS wrote to its console: every "\n" goes out as CR LF.
void Win32Host::write_console(const char* text, std::size_t size) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  // GetConsoleMode fails on a file or pipe, which then receives the code page 437 bytes unchanged.
  const bool console = GetConsoleMode(out, &mode) != 0;
  while (size > 0) {
    const char* line_end = static_cast<const char*>(std::memchr(text, '\n', size));
    const std::size_t run = line_end == nullptr ? size : static_cast<std::size_t>(line_end - text);
    if (console) {
      put_console(out, text, run);
    } else {
      put_bytes(out, text, static_cast<DWORD>(run));
    }
    if (line_end == nullptr) return;
    if (console) {
      put_console(out, "\r\n", 2);
    } else {
      put_bytes(out, "\r\n", 2);
    }
    // Steps past the line feed too: "A\nB" sends "A", CR LF, then "B".
    text += run + 1;
    size -= run + 1;
  }
}

}  // namespace zentu
