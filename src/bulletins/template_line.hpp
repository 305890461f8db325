// A writable copy of a stored template line.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zentu {

// to := the line, terminated. Every caller's buffer has room for its
// templates (each checks so with a static_assert); a longer line is cut.
template <std::size_t N>
void copy_template_line(char (&to)[N], std::string_view from) {
  static_assert(N > 0);
  std::size_t n = from.size() < N - 1 ? from.size() : N - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

}  // namespace zentu
