// One line of the log, built in a fixed buffer so that it goes out in one
// write: "YYYY-MM-DD hh:mm:ss zentu[PID] text\n"; the set-up report builds
// its lines the same way, without the stamp. Values from outside are shown
// so that none can start a line of its own, forge a field or reach a
// terminal as a control:
// - DOS text (caller data, zentu.cfg lines, file contents): a byte below 32,
//   byte 127 and '"' become "\xNN" (two lower-case hex digits); every other
//   byte is converted from code page 437 to UTF-8 (0x9B is U+00A2).
// - A host's text (paths, the system's reasons): valid UTF-8 stays, save
//   control and C1 characters, '"', and the characters that reorder or
//   hide text (U+061C, U+200B to U+200F, U+2028 to U+202E, U+2060 to
//   U+2069, U+FEFF), which become "\xNN" byte by byte, as does every byte
//   that is not valid UTF-8. A host that spells its texts
//   in code page 437 (Windows) has them shown as DOS text.
// In both a backslash stands for itself, except before 'x', where it is
// "\x5c": a literal "\x41" cannot pass for an escape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zentu {

struct LocalTime {
  int year, month, day, hour, minute, second;  // month 1-12
};

// How a value's bytes are spelt.
enum class TextKind : unsigned char { dos, utf8 };

// The shown form of text into out (size bytes, terminator included), whole
// pieces only; answers the bytes written.
std::size_t show_into(std::string_view text, TextKind kind, char* out, std::size_t size);

class LogLine {
 public:
  // Room for the longest host path shown, and the words around it.
  static constexpr std::size_t capacity = 4 * 4096 + 512;
  // Ends a line that did not fit; the line end always has its place.
  static constexpr std::string_view cut_mark = " ...";

  // Starts a new line with its time and process stamp.
  void begin(const LocalTime& when, long pid);
  // Starts a new line without a stamp (a report on the screen).
  void begin_bare();
  // How the host spells its texts (value, quoted_value); UTF-8 unless set.
  void set_host_text(TextKind kind) { host_ = kind; }
  // Text of the program's own, as it stands.
  LogLine& text(std::string_view words);
  // A host's text: a path, the system's reason.
  LogLine& value(std::string_view v);
  // A host's text in double quotes (a runner's words).
  LogLine& quoted_value(std::string_view v);
  // DOS text, and DOS text in double quotes.
  LogLine& dos(std::string_view v);
  LogLine& quoted(std::string_view v);
  LogLine& number(long long n);
  // The finished line, its line end included.
  std::string_view finish();
  // What the line holds so far, without a line end; the line then starts
  // again empty (a report written piece by piece).
  std::string_view take();
  bool cut() const { return cut_; }

 private:
  bool room(std::size_t n) const { return size_ + n + cut_mark.size() + 1 <= capacity; }
  void put(std::string_view s);
  void show(std::string_view v, TextKind kind);
  char buffer_[capacity];
  std::size_t size_ = 0;
  bool cut_ = false;
  TextKind host_ = TextKind::utf8;
};

}  // namespace zentu
