// The POSIX host: the clock and the console.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/posix/host.hpp"

namespace zentu {

Seconds PosixHost::now() {
  // The precise clock: time() on Linux reads a coarse copy that can lag
  // behind the clock other processes read by up to a tick, so a stamp could
  // show a second before a start that another process saw.
  struct timespec ts;
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0) return static_cast<Seconds>(std::time(nullptr));
  return static_cast<Seconds>(ts.tv_sec);
}

void PosixHost::local_time_text(Seconds when, char (&out)[local_time_size]) {
  // The program never sets a locale, so strftime speaks the C locale.
  ::tzset();
  std::time_t t = static_cast<std::time_t>(when);
  std::tm tm;
  if (static_cast<Seconds>(t) != when || ::localtime_r(&t, &tm) == nullptr ||
      std::strftime(out, sizeof out, "%a %b %d %H:%M:%S %Y", &tm) != local_time_size - 1)
    std::memcpy(out, "??? ??? ?? ??:??:?? ????", local_time_size);
}

void PosixHost::local_time_iso(Seconds when, char (&out)[iso_time_size]) {
  ::tzset();
  std::time_t t = static_cast<std::time_t>(when);
  std::tm tm;
  char date[24];
  if (static_cast<Seconds>(t) != when || ::localtime_r(&t, &tm) == nullptr ||
      std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm) != 19) {
    std::memcpy(out, "0000-00-00T00:00:00+00:00", iso_time_size);
    return;
  }
  const long offset = tm.tm_gmtoff / 60;
  const long minutes = (offset < 0 ? -offset : offset) % (100 * 60);
  std::memcpy(out, date, 19);
  const char tail[] = {offset < 0 ? '-' : '+',
                       static_cast<char>('0' + minutes / 600),
                       static_cast<char>('0' + minutes / 60 % 10),
                       ':',
                       static_cast<char>('0' + minutes % 60 / 10),
                       static_cast<char>('0' + minutes % 10),
                       '\0'};
  std::memcpy(out + 19, tail, sizeof tail);
}

void PosixHost::write_console(const char* text, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(STDOUT_FILENO, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a vanished terminal: the output is dropped
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace zentu
