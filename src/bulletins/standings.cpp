// Standings rows.
#include "bulletins/standings.hpp"

#include <cstring>

namespace zentu {
namespace {

// Every field of both versions lies after the position's field, so a row
// that grows moves them all by the same count.
constexpr bool fields_follow_position(const RowVersion& v) {
  const std::size_t after = v.columns.position + position_chars;
  return v.columns.name >= after && v.columns.points >= after && v.columns.title >= after &&
         after <= v.row_template.size() - 1;
}
static_assert(fields_follow_position(ansi_row_version));
static_assert(fields_follow_position(plain_row_version));

// Copies n bytes, n at most 32, in two overlapping moves of a fixed size:
// a field's text is short, and a call per field would cost more than the
// copy.
inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    char head[16], tail[16];
    std::memcpy(head, from, 16);
    std::memcpy(tail, from + n - 16, 16);
    std::memcpy(to, head, 16);
    std::memcpy(to + n - 16, tail, 16);
  } else if (n >= 8) {
    char head[8], tail[8];
    std::memcpy(head, from, 8);
    std::memcpy(tail, from + n - 8, 8);
    std::memcpy(to, head, 8);
    std::memcpy(to + n - 8, tail, 8);
  } else if (n >= 4) {
    char head[4], tail[4];
    std::memcpy(head, from, 4);
    std::memcpy(tail, from + n - 4, 4);
    std::memcpy(to, head, 4);
    std::memcpy(to + n - 4, tail, 4);
  } else if (n > 0) {
    const char a = from[0], b = from[n / 2], c = from[n - 1];
    to[0] = a;
    to[n / 2] = b;
    to[n - 1] = c;
  }
}

// Writes text over row from column on, within the row's length.
inline void put_text(char* row, std::size_t length, std::size_t column, std::string_view text) {
  if (column >= length) return;
  const std::size_t n = text.size() < length - column ? text.size() : length - column;
  if (n <= 32)
    copy_short(row + column, text.data(), n);
  else
    std::memcpy(row + column, text.data(), n);
}

std::size_t digit_count(std::uint32_t v) {
  std::size_t n = 1;
  for (; v >= 10000; v /= 10000) n += 4;
  return v >= 1000 ? n + 3 : v >= 100 ? n + 2 : v >= 10 ? n + 1 : n;
}

constexpr char digit_pairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
    "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
    "888990919293949596979899";

// Writes the decimal digits of v so that the last one ends just before end.
inline void put_digits(char* end, std::uint32_t v) {
  while (v >= 100) {
    const std::uint32_t pair = v % 100;
    v /= 100;
    end -= 2;
    std::memcpy(end, digit_pairs + 2 * pair, 2);
  }
  if (v >= 10)
    std::memcpy(end - 2, digit_pairs + 2 * v, 2);
  else
    end[-1] = static_cast<char>('0' + v);
}

// The row is made in the bulletin's buffer itself: the template around the
// position's field, then the texts, then the digits. Inlined with a version
// known when compiled, the template's copies are of fixed sizes.
[[gnu::always_inline]] inline void write_row_of(TextWriter& out, const RowVersion& v,
                                                std::string_view title, std::string_view name,
                                                std::string_view points,
                                                std::uint32_t position) {
  const RowColumns& at = v.columns;
  const std::size_t digits = digit_count(position);
  const std::size_t growth = digits > position_chars ? digits - position_chars : 0;
  // The template's line end is the row's only one; it goes out as CR LF.
  const std::size_t blank = v.row_template.size() - 1;
  const std::size_t length = blank + growth;
  char* row = out.reserve(length + 2);
  if (row == nullptr) return;
  const std::size_t after = at.position + position_chars;
  std::memcpy(row, v.row_template.data(), after);
  std::memcpy(row + after + growth, v.row_template.data() + after, blank - after);
  put_text(row, length, at.name + growth, name);
  put_text(row, length, at.title + growth, title);
  put_text(row, length, at.points + growth, points);
  put_digits(row + at.position + digits, position);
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
