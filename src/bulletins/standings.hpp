// A standings row: position, name, points and rank title written into a
// copy of a version's blank row, straight into the bulletin's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bulletins/row_templates.hpp"
#include "text/dos_text_writer.hpp"
#include "text/field_limits.hpp"
#include "text/short_copy.hpp"
#include "text/shown_text.hpp"

namespace zentu {

struct RowColumns {
  std::size_t position, name, points, title;
};

// One version of the row: its blank template and the byte columns of its
// fields.
struct RowVersion {
  std::string_view row_template;
  RowColumns columns;
};
inline constexpr RowVersion ansi_row_version{ansi_row_template, {15, 32, 69, 89}};
inline constexpr RowVersion plain_row_version{plain_row_template, {4, 9, 36, 46}};

// A row grows by the digits of a position beyond position_chars; with its
// CR LF it always fits the writer's buffer.
static_assert(ansi_row_template.size() + 10 + 2 <= text_writer_buffer_size);

// Writes one row; nothing when out is not open. The texts are written as
// they stand, but for the control bytes of name and points, shown as "?"
// (text/shown_text.hpp) (a row's fields are blank in its template, so a
// shorter text leaves blanks); a position of more digits than its field takes the whole
// field and the row grows, so no frame character is overwritten. The
// version's fields all lie after its position's field, and its row goes on
// for at least 7 bytes after it.
void write_row(TextWriter& out, const RowVersion& version, std::string_view title,
               std::string_view name, std::string_view points, std::uint32_t position);

// The same for each version, made inline where the rows are written, with
// the template's sizes known when compiled.
inline void write_ansi_row(TextWriter& out, std::string_view title, std::string_view name,
                           std::string_view points, std::uint32_t position);
inline void write_plain_row(TextWriter& out, std::string_view title, std::string_view name,
                            std::string_view points, std::uint32_t position);

namespace row_parts {

inline constexpr std::size_t position_digits_size = 10;  // every 32-bit number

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

// The decimal digits of a position, most significant first, then blanks
// to the buffer's end, so that they go into a row in one copy of a fixed
// size: the blanks fill a short position's field, and the rest of the row,
// copied after them, covers what lies beyond a long one's.
struct PositionDigits {
  std::uint32_t value = 0;
  std::size_t count = 1;
  char digits[position_digits_size] = {'0', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
};

// d := the digits of v.
void format_digits(std::uint32_t v, PositionDigits& d);
// d := the digits of d's value + 1, its last digit being 9: a carry, or one
// digit more.
void carry_digits(PositionDigits& d);

// Writes text over row from column on, within the row's length.
inline void put_text(char* row, std::size_t length, std::size_t column, std::string_view text) {
  if (column >= length) return;
  const std::size_t n = text.size() < length - column ? text.size() : length - column;
  copy_short(row + column, text.data(), n);
}

// Whether text holds a byte below 32 (a control byte or a NUL), looked at a
// machine word at a time: a word holds one when this flags any byte.
inline bool has_low_byte(const char* text, std::size_t n) {
  using Word = std::uintptr_t;
  constexpr std::size_t w = sizeof(Word);
  constexpr Word ones = ~Word{0} / 0xff;
  const auto low = [&](std::size_t at) {
    Word x;
    std::memcpy(&x, text + at, w);
    return ((x - ones * 32) & ~x & (ones * 0x80)) != 0;
  };
  if (n < w) {
    for (std::size_t i = 0; i < n; ++i)
      if (static_cast<unsigned char>(text[i]) < 32) return true;
    return false;
  }
  for (std::size_t i = 0; i + w <= n; i += w)
    if (low(i)) return true;
  return low(n - w);  // the last bytes, in a word that may overlap the one before
}

// Shows the row's copy of text from column on as shown_byte shows it.
void show_control_bytes(char* row, std::size_t column, std::string_view text);

// put_text for a text read from a game file: its control bytes are shown
// as shown_byte shows them.
inline void put_shown_text(char* row, std::size_t length, std::size_t column,
                           std::string_view text) {
  if (column >= length) return;
  const std::size_t n = text.size() < length - column ? text.size() : length - column;
  copy_short(row + column, text.data(), n);
  if (has_low_byte(text.data(), n)) show_control_bytes(row, column, text.substr(0, n));
}

// The row is made in the bulletin's buffer itself: the template before the
// position's field, the digits, the template after the field, the texts.
// Inlined with a version known when compiled, the template's copies are of
// fixed sizes.
[[gnu::always_inline]] inline void write_row_of(TextWriter& out, const RowVersion& v,
                                                std::string_view title, std::string_view name,
                                                std::string_view points,
                                                const PositionDigits& shown) {
  const RowColumns& at = v.columns;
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
  put_shown_text(row, length, at.name + growth, name);
  put_text(row, length, at.title + growth, title);
  put_shown_text(row, length, at.points + growth, points);
  row[length] = '\r';
  row[length + 1] = '\n';
  out.commit(length + 2);
}

}  // namespace row_parts

using row_parts::PositionDigits;

// d := the digits of position. A listing keeps one PositionDigits for its
// rows, which come in order: then the digits are mostly d's own counted up by
// one; any other position is formatted anew.
inline void set_position(PositionDigits& d, std::uint32_t position) {
  if (position == d.value) return;
  if (position == d.value + 1 && position != 0) {
    char& last = d.digits[d.count - 1];
    if (last != '9')
      ++last;
    else
      row_parts::carry_digits(d);
  } else {
    row_parts::format_digits(position, d);
  }
  d.value = position;
}

inline void write_ansi_row(TextWriter& out, std::string_view title, std::string_view name,
                           std::string_view points, const PositionDigits& position) {
  row_parts::write_row_of(out, ansi_row_version, title, name, points, position);
}

inline void write_plain_row(TextWriter& out, std::string_view title, std::string_view name,
                            std::string_view points, const PositionDigits& position) {
  row_parts::write_row_of(out, plain_row_version, title, name, points, position);
}

inline void write_ansi_row(TextWriter& out, std::string_view title, std::string_view name,
                           std::string_view points, std::uint32_t position) {
  PositionDigits d;
  set_position(d, position);
  write_ansi_row(out, title, name, points, d);
}

inline void write_plain_row(TextWriter& out, std::string_view title, std::string_view name,
                            std::string_view points, std::uint32_t position) {
  PositionDigits d;
  set_position(d, position);
  write_plain_row(out, title, name, points, d);
}

}  // namespace zentu
