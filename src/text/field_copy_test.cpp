/*
 * Checks three small helpers: cutting a value to a fixed field, comparing text without regard to
 * ASCII case, and turning drive letters into numbers and back.
 */
#include "text/field_copy.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/ascii_case.hpp"
#include "text/drive_letter.hpp"

namespace zentu {
namespace {

TEST(CutToField, ValuesAroundTheCapacity) {
  constexpr std::size_t chars = 7;
  // Lengths 5 to 8: the first three are kept whole, 8 is cut to 7.
  for (std::size_t length = chars - 2; length <= chars + 1; ++length) {
    struct {
      char own[chars + 1];
      char past = '#';  // the byte after the field
    } f;
    cut_to_field(f.own, std::string(length, 'v'));
    EXPECT_EQ(std::string(f.own), std::string(length < chars ? length : chars, 'v')) << length;
    EXPECT_EQ(f.past, '#') << length;
  }
}

TEST(AsciiCase, OnlyAsciiLettersFold) {
  EXPECT_TRUE(same_ignoring_case("Door.Sys", "DOOR.SYS"));
  EXPECT_FALSE(same_ignoring_case("DOOR.SYS", "DOOR.SY"));
  EXPECT_FALSE(same_ignoring_case("\x81", "\x9a"));  // ü and Ü of code page 437
  // These two differ by 0x20, as a letter's two cases do, yet must not match.
  EXPECT_FALSE(same_ignoring_case("[", "{"));
}

TEST(DriveLetter, AToZInEitherCase) {
  EXPECT_EQ(drive_letter_number('A'), 1);
  EXPECT_EQ(drive_letter_number('c'), 3);
  EXPECT_EQ(drive_letter_number('Z'), 26);
  // The first four stand directly beside A, Z, a and z.
  for (char c : {'@', '[', '`', '{', '1', ':'}) EXPECT_EQ(drive_letter_number(c), 0) << c;
  EXPECT_EQ(drive_letter(4), 'D');
}

}  // namespace
}  // namespace zentu
