// Standings bulletins: one row per record of a points line and a name line.
#include "bulletins/standings.hpp"

#include <cstring>
#include <string_view>

#include "bulletins/rank_titles.hpp"
#include "bulletins/row_templates.hpp"
#include "config/freshness.hpp"
#include "run/run_state.hpp"

namespace zentu {
namespace {

constexpr std::size_t points_read_chars = 6;
constexpr std::size_t name_read_chars = 23;

struct RowColumns {
  std::uint16_t position, name, points, title;
};
constexpr RowColumns ansi_columns{15, 32, 69, 89};
constexpr RowColumns plain_columns{4, 9, 36, 46};
constexpr std::uint16_t position_width = 3;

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

void write_row(TextWriter& out, std::string_view row_template, const RowColumns& at,
               std::string_view title, std::string_view name, std::string_view points,
               std::uint32_t position) {
  if (!out.is_open()) return;
  char digits[12];
  const std::size_t n = format_position(position, digits);
  const std::size_t growth = n > position_width ? n - position_width : 0;
  // The row is made in the bulletin's buffer itself. The template's line
  // end is the row's only one; it goes out as CR LF.
  std::size_t length = row_template.size() - 1;
  char* row = out.reserve(length + growth + 2);
  if (row == nullptr) return;
  std::memcpy(row, row_template.data(), length);
  overlay_known(row, length, at.name, name);
  overlay_known(row, length, at.title, title);
  overlay_known(row, length, at.points, points);
  // A position of more digits than its field takes the whole field and the
  // row grows, so no frame character is overwritten.
  if (growth > 0) {
    std::size_t tail = at.position + position_width;
    std::memmove(row + at.position + n, row + tail, length - tail);
    length += growth;
  }
  std::memcpy(row + at.position, digits, n);
  row[length++] = '\r';
  row[length++] = '\n';
  out.commit(length);
}

// A line as read, as text: its line end cut off (a read line holds one only
// at its end) and its length up to a NUL byte read from the file, padded
// with spaces to width.
std::size_t field_text(char* line, std::size_t n, std::size_t width) {
  if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
  for (std::size_t i = 0; i < n; ++i)
    if (line[i] == '\0') n = i;
  for (; n < width; ++n) line[n] = ' ';
  line[n] = '\0';
  return n;
}

}  // namespace

void write_ansi_row(RunState& run, std::string_view title, std::string_view name,
                    std::string_view points, std::uint32_t position) {
  write_row(run.frame.ansi, ansi_row_template, ansi_columns, title, name, points, position);
}

void write_plain_row(RunState& run, std::string_view title, std::string_view name,
                     std::string_view points, std::uint32_t position) {
  write_row(run.frame.plain, plain_row_template, plain_columns, title, name, points,
            position);
}

void write_standings(RunState& run, const char* standings_name, const char* ansi_path,
                     const char* plain_path, BulletinKind kind) {
  enter_location(run, run.args.path);
  FileHandle file = run.host.open_read(standings_name);
  if (file == no_file) return;
  TextReader& in = run.reader;
  in.attach(run.host, file);
  if (!is_fresh(run, standings_name)) {
    in.close();
    return;
  }
  write_plain_header(run, plain_path, kind);
  write_ansi_header(run, ansi_path, kind);

  const std::int16_t step = decimal_value(run.settings.promotion_step);
  std::uint32_t position = 1;
  char points[points_read_chars + 2];
  char name[name_read_chars + 2];
  char title[rank_title_width + 2];
  int title_level = -1 - 32768;  // no title made yet
  for (;;) {
    std::size_t points_length = in.read_line(points, points_read_chars + 1);
    if (points_length == 0) break;
    std::size_t name_length = in.read_line(name, name_read_chars + 1);
    if (name_length == 0) break;  // a points line without its name is not listed
    // The line ends come off; the name is padded to 23, the points to 3.
    points_length = field_text(points, points_length, 3);
    name_length = field_text(name, name_length, 23);
    const std::int16_t level = promotion_level(decimal_value(points), step);
    // Neighbouring players mostly share a rank: the title is made anew only
    // when the level changes.
    if (level != title_level) {
      rank_title(level, title);
      title_level = level;
    }
    const std::string_view t(title, rank_title_width), n(name, name_length),
        p(points, points_length);
    write_ansi_row(run, t, n, p, position);
    write_plain_row(run, t, n, p, position);
    ++position;
  }
  write_ansi_footer(run);
  write_plain_footer(run);
  in.close();
}

}  // namespace zentu
