// Military rank titles by promotion level, and the points arithmetic that
// gives the level.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/field_limits.hpp"

namespace zentu {

inline constexpr int rank_title_width = static_cast<int>(rank_title_chars);

// title := the level's title padded with spaces to 24 characters; title
// needs 26 bytes.
void rank_title(std::int16_t level, char* title);
// The decimal value of a text as a 16-bit signed number: leading spaces and
// tabs skipped, an optional sign, digits up to the first other character; no
// digits give 0, values beyond the 16-bit range are clamped to it. Inline:
// it is read for every standings record.
inline std::int16_t decimal_value(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long value = 0;
  for (unsigned digit; (digit = static_cast<unsigned char>(*p) - 48u) <= 9; ++p) {
    value = value * 10 + static_cast<long>(digit);
    if (value > 32768) value = 32768;  // beyond every 16-bit value; stays clamped
  }
  if (negative) value = -value;
  if (value > 32767) value = 32767;
  return static_cast<std::int16_t>(value);  // at least -32768
}

// points / step, truncating toward zero; a step of 0 gives level 0.
inline std::int16_t promotion_level(std::int16_t points, std::int16_t step) {
  if (step == 0) return 0;
  int level = points / step;  // in int: -32768 / -1 does not overflow
  if (level > 32767) level = 32767;
  return static_cast<std::int16_t>(level);
}

// The title of each row of a listing in turn: neighbouring players mostly
// share a rank, so a title is made anew only when the level changes.
class RowTitles {
 public:
  explicit RowTitles(std::int16_t step) : step_(step) {}
  std::string_view of(std::int16_t points) {
    const std::int16_t level = promotion_level(points, step_);
    if (level != level_) {
      rank_title(level, title_);
      level_ = level;
    }
    return {title_, static_cast<std::size_t>(rank_title_width)};
  }

 private:
  std::int16_t step_;
  int level_ = -1 - 32768;  // no title made yet
  char title_[rank_title_width + 2];
};

}  // namespace zentu
