// Log lines.
#include "text/log_line.hpp"

#include <cstdio>

namespace zentu {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// The escape of one byte into out (at least 4 bytes); answers its length.
std::size_t escape_byte(unsigned char c, char* out, Backslash b = Backslash::escaped) {
  if (!needs_escape(c, b)) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  out[0] = '\\';
  out[1] = 'x';
  out[2] = hex_digits[c >> 4];
  out[3] = hex_digits[c & 15];
  return 4;
}

// Two digits (or four for the year) of a number that fits them.
void put_digits(char* out, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

std::size_t escape_into(std::string_view text, char* out, std::size_t size, Backslash b) {
  std::size_t n = 0;
  if (size == 0) return 0;
  for (char ch : text) {
    char piece[4];
    const std::size_t len = escape_byte(static_cast<unsigned char>(ch), piece, b);
    if (n + len + 1 > size) break;
    for (std::size_t i = 0; i < len; ++i) out[n++] = piece[i];
  }
  out[n] = '\0';
  return n;
}

void LogLine::begin(const LocalTime& when, long pid) {
  size_ = 0;
  cut_ = false;
  char stamp[20];  // "YYYY-MM-DD hh:mm:ss "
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

void LogLine::put(std::string_view s) {
  if (cut_) return;
  if (!room(s.size())) {
    cut_ = true;
    return;
  }
  for (char c : s) buffer_[size_++] = c;
}

LogLine& LogLine::text(std::string_view words) {
  put(words);
  return *this;
}

LogLine& LogLine::value(std::string_view v) {
  for (char ch : v) {
    char piece[4];
    const std::size_t len = escape_byte(static_cast<unsigned char>(ch), piece);
    put(std::string_view(piece, len));
  }
  return *this;
}

LogLine& LogLine::quoted(std::string_view v) { return text("\"").value(v).text("\""); }

LogLine& LogLine::number(long long n) {
  char digits[24];
  const int len = std::snprintf(digits, sizeof digits, "%lld", n);
  put(std::string_view(digits, static_cast<std::size_t>(len)));
  return *this;
}

std::string_view LogLine::finish() {
  if (cut_)
    for (char c : cut_mark) buffer_[size_++] = c;
  buffer_[size_++] = '\n';
  return std::string_view(buffer_, size_);
}

}  // namespace zentu
