/*
 * Checks the rules for a drop file's handle and minutes lines, and that the table lookups,
 * kind_name and caller_layout agree on each kind.
 */
#include "config/drop_file_kinds.hpp"

#include <gtest/gtest.h>

namespace zentu {
namespace {

// Only the characters count, not the size of the number: 2^64 passes here, although door32_socket
// gives no handle for it. "-1" is matched as a whole text, so "-10" is no number.
TEST(DropFileKinds, ASocketHandleLineIsDigitsOrMinusOne) {
  struct Case {
    const char* line;
    bool not_a_number;
  } cases[] = {
      {"0", false}, {"1234", false}, {"-1", false}, {"18446744073709551616", false},
      {"", true},   {"-2", true},    {"12a", true}, {" 12", true},
      {"-", true},  {"+1", true},    {"-10", true}, {"0x10", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(handle_line_not_a_number(c.line), c.not_a_number) << '"' << c.line << '"';
}

// The limit is strict: 24 * 60 = 1440 gives 0, and 1441 is the first value returned. The length is
// tested before the conversion, which keeps the sum within a long long.
TEST(DropFileKinds, MinutesBeyondADay) {
  struct Case {
    const char* minutes;
    long long beyond;
  } cases[] = {
      {"1440", 0},
      {"1441", 1441},
      {"0", 0},
      {"", 0},
      {"99999999999", 99999999999LL},  // 11 digits: read
      {"999999999999", 0},             // 12 digits: not read
      {"14400x", 0},
      {"-5000", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(minutes_beyond_a_day(c.minutes), c.beyond) << '"' << c.minutes << '"';
}

TEST(DropFileKinds, EachKindItsNameAndItsLayouts) {
  EXPECT_EQ(kind_name(DropFileKind::door_sys), "DOOR.SYS");
  EXPECT_EQ(kind_name(DropFileKind::door32_sys), "DOOR32.SYS");
  EXPECT_EQ(kind_name(DropFileKind::none), "none");
  // none has no row, so the pointer must be tested before it is used.
  EXPECT_EQ(drop_file_kind(DropFileKind::none), nullptr);
  EXPECT_EQ(&caller_layout(DropFileKind::door32_sys, Door32Name::alias), &door32_sys_alias_layout);
  EXPECT_EQ(&caller_layout(DropFileKind::door32_sys, Door32Name::real), &door32_sys_layout);
  EXPECT_EQ(&caller_layout(DropFileKind::door_sys, Door32Name::alias), &door_sys_layout);
  EXPECT_EQ(drop_file_kind_at(1).kind, DropFileKind::door_sys);
}

}  // namespace
}  // namespace zentu
