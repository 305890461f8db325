// Fixed-column text routines on zero-terminated byte strings: cutting values
// out of input lines and writing values into template lines, in place.
#pragma once

#include <cstdint>

namespace zentu {

// destination := at most count characters of source from index start.
void copy_span(const char* source, char* destination, std::uint16_t start, std::uint16_t count);
// Cut text at its last occurrence of mark among its first 254 characters.
void strip_trailing(char* text, int mark);
// destination := source up to, not including, its first stop character.
void copy_until(const char* source, char* destination, int stop);
// Write the characters of text over target from column; no terminator.
void overlay_text(char* target, const char* text, std::uint16_t column);
// Extend text with fill characters to width characters when it is shorter.
void pad_right(char* text, int fill, int width);
// Replace the length characters at position by replacement.
void replace_span(char* target, const char* replacement, std::uint16_t position,
                  std::uint16_t length);

}  // namespace zentu
