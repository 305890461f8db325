// Drive letters and numbers: 1 = A: to 26 = Z:.
#pragma once

#include "text/ascii_case.hpp"

namespace zentu {

inline constexpr int drive_count = 26;

// The number of a drive letter in either case; 0 for any other character.
constexpr int drive_letter_number(char c) {
  const char u = ascii_upper(c);
  return u >= 'A' && u <= 'Z' ? u - 'A' + 1 : 0;
}

constexpr char drive_letter(int drive) { return static_cast<char>('A' + drive - 1); }

}  // namespace zentu
