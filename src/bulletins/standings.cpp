// Standings rows.
#include "bulletins/standings.hpp"

#include <cstring>

#include "text/short_copy.hpp"

namespace zentu {
namespace {

constexpr std::size_t position_digits_size = 10;  // every 32-bit number

// Every field of both versions lies after the position's field, so a row
// that grows moves them all by the same count; and the row goes on beyond
// that field for at least the digits' buffer (see PositionDigits).
constexpr bool fields_follow_position(const RowVersion& v) {
  const std::size_t after = v.columns.position + position_chars;
  return v.columns.name >= after && v.columns.points >= after && v.columns.title >= after &&
         v.columns.position + position_digits_size <= v.row_template.size() - 1;
}
static_assert(fields_follow_position(ansi_row_version));
static_assert(fields_follow_position(plain_row_version));

// Writes text over row from column on, within the row's length.
inline void put_text(char* row, std::size_t length, std::size_t column, std::string_view text) {
  if (column >= length) return;
  const std::size_t n = text.size() < length - column ? text.size() : length - column;
  copy_short(row + column, text.data(), n);
}

// The decimal digits of a position, most significant first, then blanks
// to the buffer's end, so that they go into a row in one copy of a fixed
// size: the blanks fill a short position's field, and the rest of the row,
// copied after them, covers what lies beyond a long one's.
struct PositionDigits {
  std::uint32_t value = 0;
  std::size_t count = 1;
  char digits[position_digits_size] = {'0', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

[[gnu::noinline]] void format_digits(std::uint32_t v, PositionDigits& out) {
  char reversed[10];
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (std::size_t i = 0; i < n; ++i) out.digits[i] = reversed[n - 1 - i];
  for (std::size_t i = n; i < position_digits_size; ++i) out.digits[i] = ' ';
  out.count = n;
}

// The digits of the position written last. Rows come in order and both
// versions of a row show the same position, so a row's digits are mostly
// the last ones again or the last ones counted up by one; any other
// position is formatted anew.
PositionDigits last_position;

// The next position's digits, from a last digit of 9 on: a carry, or one
// digit more.
[[gnu::noinline]] void carry_digits(PositionDigits& d) {
  std::size_t i = d.count;
  while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
  if (i > 0) {
    ++d.digits[i - 1];
  } else {  // 9..9 + 1: a one and as many zeros
    d.digits[0] = '1';
    d.digits[d.count++] = '0';
  }
}

inline const PositionDigits& digits_of(std::uint32_t position) {
  PositionDigits& d = last_position;
  if (position == d.value) return d;
  if (position == d.value + 1 && position != 0) {
    char& last = d.digits[d.count - 1];
    if (last != '9')
      ++last;
    else
      carry_digits(d);
  } else {
    format_digits(position, d);
  }
  d.value = position;
  return d;
}

// The row is made in the bulletin's buffer itself: the template before the
// position's field, the digits, the template after the field, the texts. Inlined with a version
// known when compiled, the template's copies are of fixed sizes.
[[gnu::always_inline]] inline void write_row_of(TextWriter& out, const RowVersion& v,
                                                std::string_view title, std::string_view name,
                                                std::string_view points,
                                                std::uint32_t position) {
  const RowColumns& at = v.columns;
  const PositionDigits& shown = digits_of(position);
  const std::size_t digits = shown.count;
  const std::size_t growth = digits > position_chars ? digits - position_chars : 0;
  // The template's line end is the row's only one; it goes out as CR LF.
  const std::size_t blank = v.row_template.size() - 1;
  const std::size_t length = blank + growth;
  char* row = out.reserve(length + 2);
  if (row == nullptr) return;
  const std::size_t after = at.position + position_chars;
  std::memcpy(row, v.row_template.data(), after);
  std::memcpy(row + at.position, shown.digits, position_digits_size);
  std::memcpy(row + after + growth, v.row_template.data() + after, blank - after);
  put_text(row, length, at.name + growth, name);
  put_text(row, length, at.title + growth, title);
  put_text(row, length, at.points + growth, points);
  row[length] = '\r';
  row[length + 1] = '\n';
  out.commit(length + 2);
}

}  // namespace

void write_row(TextWriter& out, const RowVersion& version, std::string_view title,
               std::string_view name, std::string_view points, std::uint32_t position) {
  write_row_of(out, version, title, name, points, position);
}

void write_ansi_row(TextWriter& out, std::string_view title, std::string_view name,
                    std::string_view points, std::uint32_t position) {
  write_row_of(out, ansi_row_version, title, name, points, position);
}

void write_plain_row(TextWriter& out, std::string_view title, std::string_view name,
                     std::string_view points, std::uint32_t position) {
  write_row_of(out, plain_row_version, title, name, points, position);
}

}  // namespace zentu
