// Copying a few bytes of a length known only at run time without a call:
// at most two overlapping moves of a fixed size each way.
#pragma once

#include <cstddef>
#include <cstring>

namespace zentu {

// A longer copy, out of line: it is rare where copy_short is used.
[[gnu::noinline]] inline void copy_long(char* to, const char* from, std::size_t n) {
  std::memcpy(to, from, n);
}

// to[0, n) := from[0, n); the two ranges do not overlap. Lengths beyond 32
// go to memcpy.
inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n > 32) {
    copy_long(to, from, n);
  } else if (n >= 16) {
    char head[16], tail[16];
    std::memcpy(head, from, 16);
    std::memcpy(tail, from + n - 16, 16);
    std::memcpy(to, head, 16);
    std::memcpy(to + n - 16, tail, 16);
  } else if (n >= 8) {
    char head[8], tail[8];
    std::memcpy(head, from, 8);
    std::memcpy(tail, from + n - 8, 8);
    std::memcpy(to, head, 8);
    std::memcpy(to + n - 8, tail, 8);
  } else if (n >= 4) {
    char head[4], tail[4];
    std::memcpy(head, from, 4);
    std::memcpy(tail, from + n - 4, 4);
    std::memcpy(to, head, 4);
    std::memcpy(to + n - 4, tail, 4);
  } else if (n > 0) {
    const char a = from[0], b = from[n / 2], c = from[n - 1];
    to[0] = a;
    to[n / 2] = b;
    to[n - 1] = c;
  }
}

}  // namespace zentu
