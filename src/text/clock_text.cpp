/*
 * Turns a calendar time into fixed-width text of 24 characters and a terminator, such as "Mon Jan
 * 05 07:08:09 2026". Every field is range-checked before any is used, because the values index the
 * name tables and must fit their digit columns.
 */
#include "text/clock_text.hpp"

#include <cstring>

namespace zentu {
namespace {

// Three letters a day, Sunday first: weekday 3 starts at offset 9, "Wed".
constexpr const char weekdays[] = "SunMonTueWedThuFriSat";
constexpr const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Fills from the right, so short values get leading zeros: 5 in width 2 gives "05". A negative
// value would give characters that are not digits; in_range rules that out.
void put_digits(char* at, int value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Second 60 is let through for a leap second. The day is checked against 31 whatever the month.
bool in_range(const CalendarTime& t) {
  return t.year >= 0 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= 31 && t.weekday >= 0 && t.weekday <= 6 && t.hour >= 0 && t.hour <= 23 &&
         t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60;
}

}  // namespace

// On a value out of range, out is left as an empty string and the answer is false.
bool clock_text(const CalendarTime& t, char (&out)[clock_text_size]) {
  out[0] = '\0';
  if (!in_range(t)) return false;
  // "Www Mmm dd hh:mm:ss yyyy"
  std::memcpy(out, weekdays + 3 * t.weekday, 3);
  out[3] = ' ';
  std::memcpy(out + 4, months + 3 * (t.month - 1), 3);
  out[7] = ' ';
  put_digits(out + 8, t.day, 2);
  out[10] = ' ';
  put_digits(out + 11, t.hour, 2);
  out[13] = ':';
  put_digits(out + 14, t.minute, 2);
  out[16] = ':';
  put_digits(out + 17, t.second, 2);
  out[19] = ' ';
  put_digits(out + 20, t.year, 4);
  out[24] = '\0';
  return true;
}

}  // namespace zentu
