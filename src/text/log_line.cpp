// Log lines.
#include "text/log_line.hpp"

#include <cstdio>

#include "text/cp437.hpp"

namespace zentu {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// "\xNN" of one byte into out (4 bytes).
std::string_view escape(unsigned char c, char* out) {
  // The view points into out and has no terminator, so it holds only until out is written again.
  // Byte 0x1b splits into nibbles 1 and 11, giving "\x1b".
  out[0] = '\\';
  out[1] = 'x';
  out[2] = hex_digits[c >> 4];
  out[3] = hex_digits[c & 15];
  return std::string_view(out, 4);
}

// The code point of the UTF-8 sequence at the start of s and its length;
// 0 when it is not a valid sequence (overlong, a surrogate, over U+10FFFF,
// cut short).
std::size_t utf8_sequence(std::string_view s, char32_t* cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(0);
  std::size_t n = 0;
  char32_t v = 0;
  // 0x80 to 0xbf only continue a sequence, and 0xc0 and 0xc1 could only start overlong ones, so
  // none of them is taken as a lead byte.
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
    v = c & 0x1f;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    v = c & 0x0f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    v = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    v = (v << 6) | (byte(i) & 0x3f);
  }
  // The lead byte alone cannot rule these out: e0 80 80 decodes to 0, ed a0 80 to 0xd800 and f4 90
  // 80 80 to 0x110000.
  if ((n == 3 && v < 0x800) || (n == 4 && v < 0x10000) || v > 0x10ffff ||
      (v >= 0xd800 && v <= 0xdfff))
    return 0;
  *cp = v;
  return n;
}

// The UTF-8 bytes of a character of the basic plane into out (3 bytes).
std::string_view utf8_of(char16_t ch, char* out) {
  if (ch < 0x80) {
    out[0] = static_cast<char>(ch);
    return std::string_view(out, 1);
  }
  if (ch < 0x800) {
    // U+00FC gives 0xc0 | 3 = 0xc3, then 0x80 | 0x3c = 0xbc.
    out[0] = static_cast<char>(0xc0 | (ch >> 6));
    out[1] = static_cast<char>(0x80 | (ch & 0x3f));
    return std::string_view(out, 2);
  }
  out[0] = static_cast<char>(0xe0 | (ch >> 12));
  out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
  out[2] = static_cast<char>(0x80 | (ch & 0x3f));
  return std::string_view(out, 3);
}

// Code points that reorder or hide what is shown around them (bidi marks,
// embeddings, overrides and isolates, zero-width characters, the line and
// paragraph separators, the byte order mark): escaped like controls.
constexpr bool hides_or_reorders(char32_t cp) {
  return cp == 0x061c || (cp >= 0x200b && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202e) ||
         (cp >= 0x2060 && cp <= 0x2069) || cp == 0xfeff;
}

// Calls put with each piece of text's shown form.
template <typename Put>
void show_pieces(std::string_view text, TextKind kind, Put put) {
  char piece[16];
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      const bool before_x = i + 1 < text.size() && text[i + 1] == 'x';
      put(before_x ? escape(c, piece) : std::string_view("\\", 1));
    } else if (c < 32 || c == 127 || c == '"') {
      put(escape(c, piece));
    } else if (c < 128) {
      put(std::string_view(text.data() + i, 1));
    } else if (kind == TextKind::dos) {
      put(utf8_of(cp437_to_unicode(c), piece));
    } else {
      char32_t cp = 0;
      const std::size_t n = utf8_sequence(text.substr(i), &cp);
      if (n == 0) {
        put(escape(c, piece));
        continue;
      }
      if ((cp >= 0x80 && cp <= 0x9f) || hides_or_reorders(cp)) {  // escaped byte by byte
        for (std::size_t k = 0; k < n; ++k)
          put(escape(static_cast<unsigned char>(text[i + k]), piece));
      } else {
        put(text.substr(i, n));
      }
      i += n - 1;
    }
  }
}

// Two digits (or four for the year) of a number that fits them.
void put_digits(char* out, int value, int width) {
  // Filled from the right, so a short number gets leading zeros: 7 in width 2 is "07". The value
  // must not be negative.
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

std::size_t show_into(std::string_view text, TextKind kind, char* out, std::size_t size) {
  if (size == 0) return 0;
  std::size_t n = 0;
  bool full = false;
  show_pieces(text, kind, [&](std::string_view piece) {
    // Once a piece is refused, shorter ones after it are refused too, so out stays a prefix of the
    // shown form. The + 1 keeps the terminator's place.
    if (full || n + piece.size() + 1 > size) {
      full = true;
      return;
    }
    for (char ch : piece) out[n++] = ch;
  });
  out[n] = '\0';
  return n;
}

void LogLine::begin(const LocalTime& when, long pid) {
  begin_bare();
  char stamp[20];  // "YYYY-MM-DD hh:mm:ss "
  // The remainders hold each number to its columns, so the stamp is exactly 20 bytes; it has no
  // terminator and is passed with its size.
  put_digits(stamp, when.year % 10000, 4);
  stamp[4] = '-';
  put_digits(stamp + 5, when.month % 100, 2);
  stamp[7] = '-';
  put_digits(stamp + 8, when.day % 100, 2);
  stamp[10] = ' ';
  put_digits(stamp + 11, when.hour % 100, 2);
  stamp[13] = ':';
  put_digits(stamp + 14, when.minute % 100, 2);
  stamp[16] = ':';
  put_digits(stamp + 17, when.second % 100, 2);
  stamp[19] = ' ';
  put(std::string_view(stamp, sizeof stamp));
  text("zentu[").number(pid).text("] ");
}

// The host's text kind is left alone, so it carries over from line to line.
void LogLine::begin_bare() {
  size_ = 0;
  cut_ = false;
}

// All of s goes in or none of it. After a refusal everything later is dropped until the line is
// started again, even what would fit. room() holds back 5 bytes, so at most 16896 - 5 = 16891 are
// filled here.
void LogLine::put(std::string_view s) {
  if (cut_) return;
  if (!room(s.size())) {
    cut_ = true;
    return;
  }
  for (char c : s) buffer_[size_++] = c;
}

void LogLine::show(std::string_view v, TextKind kind) {
  // Each piece is put by itself, so a cut falls between pieces, never inside an escape or a UTF-8
  // character.
  show_pieces(v, kind, [this](std::string_view piece) { put(piece); });
}

LogLine& LogLine::text(std::string_view words) {
  put(words);
  return *this;
}

LogLine& LogLine::value(std::string_view v) {
  show(v, host_);
  return *this;
}

LogLine& LogLine::quoted_value(std::string_view v) { return text("\"").value(v).text("\""); }

LogLine& LogLine::dos(std::string_view v) {
  show(v, TextKind::dos);
  return *this;
}

LogLine& LogLine::quoted(std::string_view v) { return text("\"").dos(v).text("\""); }

LogLine& LogLine::number(long long n) {
  char digits[24];
  const int len = std::snprintf(digits, sizeof digits, "%lld", n);
  put(std::string_view(digits, static_cast<std::size_t>(len)));
  return *this;
}

std::string_view LogLine::finish() {
  // No check is needed: put() has kept room for the mark and the line end. The size is not reset,
  // so begin a new line before adding more.
  if (cut_)
    for (char c : cut_mark) buffer_[size_++] = c;
  buffer_[size_++] = '\n';
  return std::string_view(buffer_, size_);
}

std::string_view LogLine::take() {
  // The bytes stay in the buffer, so the view is good only until the next put. Ask cut() first, as
  // it is cleared here.
  const std::string_view held(buffer_, size_);
  size_ = 0;
  cut_ = false;
  return held;
}

}  // namespace zentu
