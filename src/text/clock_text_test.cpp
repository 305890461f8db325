/*
 * Compares stamps with fixed strings, then spoils one field at a time of a good time and expects a
 * refusal with an empty result. Several cases sit at the edge of a range: second 60 gives a stamp,
 * second 61 gives none.
 */
#include "text/clock_text.hpp"

#include <gtest/gtest.h>

namespace zentu {
namespace {

TEST(ClockText, Stamps) {
  struct Case {
    CalendarTime t;
    const char* want;
  } cases[] = {
      {{2026, 1, 5, 1, 9, 3, 7}, "Mon Jan 05 09:03:07 2026"},
      {{1999, 12, 31, 5, 23, 59, 59}, "Fri Dec 31 23:59:59 1999"},
      {{2024, 2, 29, 4, 0, 0, 0}, "Thu Feb 29 00:00:00 2024"},
      {{2000, 7, 10, 0, 12, 30, 60}, "Sun Jul 10 12:30:60 2000"},
      {{987, 6, 1, 6, 1, 1, 1}, "Sat Jun 01 01:01:01 0987"},
  };
  for (const Case& c : cases) {
    char out[clock_text_size];
    ASSERT_TRUE(clock_text(c.t, out)) << c.want;
    EXPECT_STREQ(out, c.want);
  }
}

TEST(ClockText, FieldsOutsideTheirRangeGiveNoStamp) {
  const CalendarTime good{2026, 3, 4, 3, 5, 6, 7};
  // One copy for each bad value below, so that each refusal has a single cause.
  CalendarTime bad[] = {good, good, good, good, good, good, good, good, good};
  bad[0].month = 0;
  bad[1].month = 13;
  bad[2].day = 0;
  bad[3].day = 32;
  bad[4].weekday = 7;
  bad[5].hour = 24;
  bad[6].minute = 60;
  bad[7].second = 61;
  bad[8].year = 10000;
  for (const CalendarTime& t : bad) {
    // Filled beforehand, so an empty string afterwards shows that the refusal cleared it.
    char out[clock_text_size] = "x";
    EXPECT_FALSE(clock_text(t, out));
    EXPECT_STREQ(out, "");
  }
  char out[clock_text_size];
  EXPECT_TRUE(clock_text(good, out));
}

}  // namespace
}  // namespace zentu
