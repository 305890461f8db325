// One line of the log, built in a fixed buffer so that it goes out in one
// write: "YYYY-MM-DD hh:mm:ss zentu[PID] text\n". Values taken from files,
// arguments or names are escaped: a byte below 32, byte 127 and the
// backslash become "\xNN" (two lower-case hex digits), so that no value can
// start a line of its own or pass for an escape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zentu {

struct LocalTime {
  int year, month, day, hour, minute, second;  // month 1-12
};

// Whether a backslash is escaped too: always in the log; on the screen
// (--check, messages) it may stay, so that a DOS path reads as written.
enum class Backslash { escaped, kept };

// Whether a byte is written as "\xNN".
inline constexpr bool needs_escape(unsigned char c, Backslash b = Backslash::escaped) {
  return c < 32 || c == 127 || (c == '\\' && b == Backslash::escaped);
}

// Escapes text into out (size bytes, terminator included), whole escapes
// only; answers the characters written.
std::size_t escape_into(std::string_view text, char* out, std::size_t size,
                        Backslash b = Backslash::escaped);

class LogLine {
 public:
  // Room for the longest host path escaped, and the words around it.
  static constexpr std::size_t capacity = 4 * 4096 + 512;
  // Ends a line that did not fit; the line end always has its place.
  static constexpr std::string_view cut_mark = " ...";

  // Starts a new line with its time and process stamp.
  void begin(const LocalTime& when, long pid);
  // Text of the program's own, as it stands.
  LogLine& text(std::string_view words);
  // A value from outside, escaped.
  LogLine& value(std::string_view v);
  // A value in double quotes, escaped.
  LogLine& quoted(std::string_view v);
  LogLine& number(long long n);
  // The finished line, its line end included.
  std::string_view finish();
  bool cut() const { return cut_; }

 private:
  bool room(std::size_t n) const { return size_ + n + cut_mark.size() + 1 <= capacity; }
  void put(std::string_view s);
  char buffer_[capacity];
  std::size_t size_ = 0;
  bool cut_ = false;
};

}  // namespace zentu
