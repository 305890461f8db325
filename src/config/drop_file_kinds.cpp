// The drop-file kinds' line rules.
#include "config/drop_file_kinds.hpp"

#include "text/ascii_case.hpp"

namespace zentu {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (!digit(ch)) return false;
  return true;
}

// Minutes in a day: a DOOR32.SYS time left above it is in seconds.
constexpr long long minutes_in_a_day = 24 * 60;

}  // namespace

bool door_sys_line_1_fits(std::string_view line) {
  return line.size() >= 4 && same_ignoring_case(line.substr(0, 3), "COM") && digit(line[3]);
}

bool door32_sys_line_1_fits(std::string_view line) { return line.size() == 1 && digit(line[0]); }

bool handle_line_not_a_number(std::string_view line) { return !all_digits(line) && line != "-1"; }

long long minutes_beyond_a_day(std::string_view minutes) {
  if (!all_digits(minutes) || minutes.size() >= 12) return 0;
  long long value = 0;
  for (char ch : minutes) value = value * 10 + (ch - '0');
  return value > minutes_in_a_day ? value : 0;
}

}  // namespace zentu
