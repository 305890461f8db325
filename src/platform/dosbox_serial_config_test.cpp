/*
 * Compares the whole text written for the shortest and longest port numbers and two between them,
 * with the answered length and the terminator.
 */
#include "platform/dosbox_serial_config.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zentu {
namespace {

TEST(DosboxSerialConfig, NamesThePortOnLoopbackTransparentWithCarrier) {
  struct Case {
    std::uint16_t port;
    const char* text;
  };
  const Case cases[] = {
      {0, "[serial]\nserial1=nullmodem server:127.0.0.1 port:0 transparent:1 usedtr:1 txdelay:1\n"},
      {9, "[serial]\nserial1=nullmodem server:127.0.0.1 port:9 transparent:1 usedtr:1 txdelay:1\n"},
      {40123,
       "[serial]\nserial1=nullmodem server:127.0.0.1 port:40123 transparent:1 usedtr:1 txdelay:1\n"},
      {65535,
       "[serial]\nserial1=nullmodem server:127.0.0.1 port:65535 transparent:1 usedtr:1 txdelay:1\n"},
  };
  for (const Case& c : cases) {
    char out[dosbox_serial_config_size];
    const std::size_t n = dosbox_serial_config(c.port, out);
    // Built from the answered length, so a wrong count fails here; the terminator lies outside
    // that length and needs its own check.
    EXPECT_EQ(std::string(out, n), c.text);
    EXPECT_EQ(out[n], '\0');
  }
}

}  // namespace
}  // namespace zentu
