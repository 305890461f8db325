// The DOS text codec: code page 437 bytes to and from UTF-16, by a table of
// our own, so that a name means the same on every machine whatever its ANSI
// or OEM code page. Bytes below 0x80 are ASCII.
#pragma once

#include <cstddef>
#include <string_view>

namespace zentu {

// The character of one byte.
char16_t cp437_to_unicode(unsigned char byte);
// The byte of one character; false when code page 437 has none.
bool unicode_to_cp437(char16_t ch, unsigned char* byte);

// bytes into out, terminated; false when they do not fit in capacity code
// units with the terminator (out is then empty).
bool cp437_to_utf16(std::string_view bytes, char16_t* out, std::size_t capacity);
// length code units of text into out, terminated; false when one has no
// byte in code page 437 or they do not fit in size bytes with the
// terminator (out is then empty).
bool utf16_to_cp437(const char16_t* text, std::size_t length, char* out, std::size_t size);

}  // namespace zentu
