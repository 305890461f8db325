// Standings rows.
#include "bulletins/standings.hpp"

#include <cassert>

namespace zentu {
namespace row_parts {

// The divisions yield the lowest digit first, so 120 is gathered as 0, 2, 1 and then turned round;
// the do loop gives 0 its one digit. d.value is left for set_position to store.
void format_digits(std::uint32_t v, PositionDigits& d) {
  char reversed[position_digits_size];
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (std::size_t i = 0; i < n; ++i) d.digits[i] = reversed[n - 1 - i];
  for (std::size_t i = n; i < position_digits_size; ++i) d.digits[i] = ' ';
  d.count = n;
}

void carry_digits(PositionDigits& d) {
  std::size_t i = d.count;
  while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
  // Trailing nines are zeros by now: 1299 stands as 1200 and its 2 goes up to give 1300, while 99
  // stands as 00 and becomes 100.
  if (i > 0) {
    ++d.digits[i - 1];
  } else {  // 9..9 + 1: a one and as many zeros
    d.digits[0] = '1';
    assert(d.count < position_digits_size && "a position past its digits");
    d.digits[d.count++] = '0';
  }
}

void show_control_bytes(char* row, std::size_t column, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) row[column + i] = shown_byte(text[i]);
}

}  // namespace row_parts

void write_row(TextWriter& out, const RowVersion& version, std::string_view title,
               std::string_view name, std::string_view points, std::uint32_t position) {
  PositionDigits d;
  set_position(d, position);
  row_parts::write_row_of(out, version, title, name, points, d);
}

}  // namespace zentu
