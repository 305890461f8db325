/*
 * Checks that a settings value stops at the line end or the width, whichever comes first, and is
 * padded with blanks to the width.
 */
#include "text/setting_value.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace zentu {
namespace {

TEST(TakeSettingValue, EndsAtTheLineEndAndPadsToTheWidth) {
  struct Case {
    const char* line;
    std::size_t width;
    const char* value;
  } cases[] = {
      {"120 = games\n", 3, "120"}, {"4 per player\n", 2, "4 "}, {"7\n", 2, "7 "},
      {"7\n", 3, "7  "},           {"\n", 2, "  "},             {"9", 2, "9 "},
      {"", 3, "   "},              {"12", 2, "12"},              {"123", 2, "12"},
      {"5\n6\n", 3, "5  "},
  };
  for (const Case& c : cases) {
    char field[8];
    // With no zero byte left in field, a missing terminator or blank would show in the comparison.
    std::memset(field, 'x', sizeof field);
    take_setting_value(c.line, field, c.width);
    EXPECT_STREQ(field, c.value) << c.line;
  }
}

}  // namespace
}  // namespace zentu
