// Military rank titles by promotion level, and the points arithmetic that
// gives the level.
#pragma once

#include <cstdint>

#include "text/field_limits.hpp"

namespace zentu {

inline constexpr int rank_title_width = static_cast<int>(rank_title_chars);

// title := the level's title padded with spaces to 24 characters; title
// needs 26 bytes.
void rank_title(std::int16_t level, char* title);
// The decimal value of a text as a 16-bit signed number: leading spaces and
// tabs skipped, an optional sign, digits up to the first other character; no
// digits give 0, values beyond the 16-bit range are clamped to it.
std::int16_t decimal_value(const char* text);
// points / step, truncating toward zero; a step of 0 gives level 0.
std::int16_t promotion_level(std::int16_t points, std::int16_t step);

}  // namespace zentu
