// Standings rows.
#include "bulletins/standings.hpp"

#include <cstring>

#include "text/shown_text.hpp"

namespace zentu {
namespace {

// Decimal digits of a position, without filling; answers their count.
std::size_t format_position(std::uint32_t position, char* out) {
  char digits[11];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + position % 10);
    position /= 10;
  } while (position > 0);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = '\0';
  return static_cast<std::size_t>(n);
}

// Writes text over row from column on, within the row's length; lengths
// are known, so nothing is measured again for every field.
void overlay_known(char* row, std::size_t row_length, std::size_t column,
                   std::string_view text) {
  if (column >= row_length) return;
  std::size_t n = text.size() < row_length - column ? text.size() : row_length - column;
  std::memcpy(row + column, text.data(), n);
}

// overlay_known for a text read from a game file: its control bytes are
// shown as shown_byte shows them.
void overlay_shown(char* row, std::size_t row_length, std::size_t column, std::string_view text) {
  if (column >= row_length) return;
  std::size_t n = text.size() < row_length - column ? text.size() : row_length - column;
  for (std::size_t i = 0; i < n; ++i) row[column + i] = shown_byte(text[i]);
}

}  // namespace

void write_row(TextWriter& out, const RowVersion& v, std::string_view title,
               std::string_view name, std::string_view points, std::uint32_t position) {
  if (!out.is_open()) return;
  const RowColumns& at = v.columns;
  char digits[12];
  const std::size_t n = format_position(position, digits);
  const std::size_t growth = n > position_chars ? n - position_chars : 0;
  // The row is made in the bulletin's buffer itself. The template's line
  // end is the row's only one; it goes out as CR LF.
  std::size_t length = v.row_template.size() - 1;
  char* row = out.reserve(length + growth + 2);
  if (row == nullptr) return;
  std::memcpy(row, v.row_template.data(), length);
  overlay_shown(row, length, at.name, name);
  overlay_known(row, length, at.title, title);
  overlay_shown(row, length, at.points, points);
  if (growth > 0) {
    std::size_t tail = at.position + position_chars;
    std::memmove(row + at.position + n, row + tail, length - tail);
    length += growth;
  }
  std::memcpy(row + at.position, digits, n);
  row[length++] = '\r';
  row[length++] = '\n';
  out.commit(length);
}

}  // namespace zentu
