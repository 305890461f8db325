/*
 * Checks at compile-time-usable shown_byte that bytes 1 to 31 become '?' and that NUL, printable
 * and high bytes pass unchanged.
 */
#include "text/shown_text.hpp"

#include <gtest/gtest.h>

namespace zentu {
namespace {

TEST(ShownByte, BytesOneToThirtyOneOnly) {
  struct Case {
    unsigned char byte;
    char shown;
  } cases[] = {
      {0x1b, '?'},    {'\b', '?'},    {'\a', '?'}, {'\r', '?'}, {'\t', '?'},    {1, '?'},
      {31, '?'},      {0, '\0'},      {32, ' '},   {'~', '~'},  {0x7f, '\x7f'},  // NUL, 32, 126, 127 stay
      {0x94, '\x94'}, {0xb0, '\xb0'},  // code page 437 stays
  };
  // The unary plus prints the byte as a number on failure.
  for (const Case& c : cases) EXPECT_EQ(shown_byte(static_cast<char>(c.byte)), c.shown) << +c.byte;
}

}  // namespace
}  // namespace zentu
