// Rank titles and promotion levels.
#include "bulletins/rank_titles.hpp"

#include "text/text_fields.hpp"

namespace zentu {
namespace {

constexpr const char* titles[] = {
    "Civilian",           "Private",         "Private First Class", "Lance Corporal",
    "Corporal",           "Sergeant",        "Staff Sergeant",      "Sergeant First Class",
    "Master Sergeant",    "Sergeant Major",  "Second Lieutenant",   "First Lieutenant",
    "Captian",            "Major",           "Lieutenant Colonel",  "Colonel",
    "Brigadier General",  "Major General",   "Lieutenant General",  "Five Star General",
};
constexpr int top_level = 19;

}  // namespace

void rank_title(std::int16_t level, char* title) {
  int index = level < 0 ? 0 : (level > top_level ? top_level : level);
  copy_span(titles[index], title, 0, static_cast<std::uint16_t>(rank_title_read_chars));
  pad_right(title, ' ', rank_title_width);
}

std::int16_t decimal_value(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 32768) value = 32768;  // beyond every 16-bit value; stays clamped
  }
  if (negative) value = -value;
  if (value > 32767) value = 32767;
  if (value < -32768) value = -32768;
  return static_cast<std::int16_t>(value);
}

std::int16_t promotion_level(std::int16_t points, std::int16_t step) {
  if (step == 0) return 0;
  int level = points / step;  // in int: -32768 / -1 does not overflow
  if (level > 32767) level = 32767;
  return static_cast<std::int16_t>(level);
}

}  // namespace zentu
