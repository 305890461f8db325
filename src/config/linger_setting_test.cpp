/*
 * Runs linger_setting_of over a table of texts: unset and empty give 2 seconds without the bad
 * flag, digits worth 0 to 30 are taken, and the other texts give 2 with the flag.
 */
#include "config/linger_setting.hpp"

#include <gtest/gtest.h>

namespace zentu {
namespace {

TEST(LingerSetting, WholeSecondsUpToTheMaximumElseTheDefault) {
  struct Case {
    const char* value;
    unsigned seconds;
    bool bad;
  } cases[] = {
      {nullptr, 2, false}, {"", 2, false},     {"0", 0, false}, {"1", 1, false},
      {"30", 30, false},   {"030", 30, false}, {"31", 2, true}, {"99999999999", 2, true},
      {"-1", 2, true},     {"1.5", 2, true},   {" 1", 2, true}, {"1s", 2, true},
  };
  for (const Case& c : cases) {
    const LingerSetting s = linger_setting_of(c.value);
    // A null pointer must not be streamed as text.
    EXPECT_EQ(s.seconds, c.seconds) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(s.bad, c.bad) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace zentu
