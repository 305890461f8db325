#include "text/shown_text.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace zentu {
namespace {

TEST(MaskControlBytes, BytesOneToThirtyOneOnly) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Eve\x1b[2J", "Eve?[2J"},      {"A\bB\aC\rD\tE", "A?B?C?D?E"},
      {"\x01\x1f", "??"},             {" ~\x7f", " ~\x7f"},  // 32, 126, 127 stay
      {"J\x94rg \xb0\xb1\xb2", "J\x94rg \xb0\xb1\xb2"},     // code page 437 stays
      {"", ""},
  };
  for (const Case& c : cases) {
    char buf[32];
    std::strcpy(buf, c.text);
    mask_control_bytes(buf);
    EXPECT_STREQ(buf, c.shown);
  }
}

TEST(MaskControlBytes, KeepsTheLength) {
  char buf[] = "\x1b[0;59;\"x\"p";
  const std::size_t n = std::strlen(buf);
  mask_control_bytes(buf);
  EXPECT_EQ(std::strlen(buf), n);
  EXPECT_EQ(std::strchr(buf, '\x1b'), nullptr);
}

}  // namespace
}  // namespace zentu
