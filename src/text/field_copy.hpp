// Cutting a value to its field: at most the field's capacity, terminated.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zentu {

template <std::size_t N>
void cut_to_field(char (&field)[N], std::string_view value) {
  static_assert(N > 0);
  const std::size_t n = value.size() < N - 1 ? value.size() : N - 1;
  std::memcpy(field, value.data(), n);
  field[n] = '\0';
}

}  // namespace zentu
