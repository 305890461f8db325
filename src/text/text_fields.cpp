// Fixed-column text routines. Each is one pass over the caller's buffers.
#include "text/text_fields.hpp"

#include <cstring>

namespace zentu {

void copy_span(const char* source, char* destination, std::uint16_t start, std::uint16_t count) {
  destination[0] = '\0';
  std::size_t length = std::strlen(source);
  if (length <= start || count == 0) return;
  std::size_t n = 0;
  while (n < count && source[start + n] != '\0') {
    destination[n] = source[start + n];
    ++n;
  }
  destination[n] = '\0';
}

void strip_trailing(char* text, int mark) {
  if (text[0] == '\0') return;
  // Only the first 255 bytes are looked at; without a terminator among them
  // the text counts as 254 characters long.
  std::size_t length = 0;
  while (length < 255 && text[length] != '\0') ++length;
  if (length == 255) length = 254;
  const char m = static_cast<char>(mark & 0xff);
  for (std::size_t i = length; i > 0; --i) {
    if (text[i - 1] == m) {
      text[i - 1] = '\0';
      return;
    }
  }
}

void copy_until(const char* source, char* destination, int stop) {
  const char s = static_cast<char>(stop & 0xff);
  for (std::size_t i = 0;; ++i) {
    if (source[i] == s) {
      destination[i] = '\0';
      return;
    }
    destination[i] = source[i];
    if (source[i] == '\0') return;
  }
}

void overlay_text(char* target, const char* text, std::uint16_t column) {
  // A text that would run past the target's terminator is clipped there:
  // the target never changes its length.
  std::size_t length = std::strlen(target);
  if (column >= length) return;
  for (std::size_t i = 0; text[i] != '\0' && column + i < length; ++i) target[column + i] = text[i];
}

void pad_right(char* text, int fill, int width) {
  const std::size_t w = static_cast<std::size_t>(width & 0xff);
  std::size_t length = std::strlen(text);
  if (length >= w) return;
  const char f = static_cast<char>(fill & 0xff);
  for (std::size_t i = length; i < w; ++i) text[i] = f;
  text[w] = '\0';
}

void replace_span(char* target, const char* replacement, std::uint16_t position,
                  std::uint16_t length) {
  const std::size_t l = std::strlen(target);
  const std::size_t r = std::strlen(replacement);
  const std::size_t pos = position;
  const std::size_t len = length;
  if (len == 0 || r == 0 || pos >= l || pos + len > l) return;
  if (r != len) {
    // The tail, terminator included, moves to suit; memmove copies in the
    // safe direction for either overlap.
    std::memmove(target + pos + r, target + pos + len, l - (pos + len) + 1);
  }
  std::memcpy(target + pos, replacement, r);
}

}  // namespace zentu
