// The DOSBox configuration of the serial bridge.
#include "platform/dosbox_serial_config.hpp"

#include <cstring>
#include <string_view>

namespace zentu {
namespace {

constexpr std::string_view head = "[serial]\nserial1=nullmodem server:127.0.0.1 port:";
constexpr std::string_view tail = " transparent:1 usedtr:1 txdelay:1\n";
// The 5 is for the digits of 65535, the longest port; the strict comparison keeps a byte for the
// terminator.
static_assert(head.size() + 5 + tail.size() < dosbox_serial_config_size);

}  // namespace

std::size_t dosbox_serial_config(std::uint16_t port, char (&out)[dosbox_serial_config_size]) {
  std::size_t n = 0;
  std::memcpy(out, head.data(), head.size());
  n += head.size();
  char digits[5];
  std::size_t d = 0;
  unsigned value = port;
  // Runs at least once, so that port 0 still gives a digit. The lowest digit comes first: 40123 is
  // stored as 32104 and copied out backwards.
  do {
    digits[d++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (d > 0) out[n++] = digits[--d];
  std::memcpy(out + n, tail.data(), tail.size());
  n += tail.size();
  out[n] = '\0';
  return n;
}

}  // namespace zentu
