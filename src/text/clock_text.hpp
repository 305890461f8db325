// The "Updated" stamp of a calendar time, "Www Mmm dd hh:mm:ss yyyy", in
// English whatever the locale: a leading zero below 10 in every field.
#pragma once

#include <cstddef>

namespace zentu {

struct CalendarTime {
  int year = 1970;  // four digits are written; the stamp keeps its width up to 9999
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int weekday = 4;  // 0 = Sunday to 6 = Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The stamp and its terminator.
inline constexpr std::size_t clock_text_size = 25;

// False (out empty) when a field lies outside its range.
bool clock_text(const CalendarTime& t, char (&out)[clock_text_size]);

}  // namespace zentu
