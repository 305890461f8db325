// The serial relay's bytes on their way in one direction, shared by the
// hosts' relays: read into the free end, written from the taken end, and
// made empty again once all are taken.
#pragma once

#include <cstddef>

namespace zentu {

inline constexpr std::size_t relay_buffer_size = 4096;

struct Pending {
  char bytes[relay_buffer_size];
  std::size_t from = 0;
  std::size_t to = 0;
  bool empty() const { return from == to; }
  bool full() const { return to == sizeof bytes; }
  void taken(std::size_t n) {
    from += n;
    if (from == to) from = to = 0;
  }
};

}  // namespace zentu
