// Standings bulletins: one row per record of a points line and a name line.
#include "bulletins/standings.hpp"

#include <cstring>

#include "bulletins/rank_titles.hpp"
#include "bulletins/row_templates.hpp"
#include "config/freshness.hpp"
#include "run/run_state.hpp"
#include "text/text_fields.hpp"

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

// Decimal digits of a position, without filling.
void format_position(std::uint32_t position, char* out) {
  char digits[11];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + position % 10);
    position /= 10;
  } while (position > 0);
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = '\0';
}

void write_row(TextWriter& out, std::string_view row_template, const RowColumns& at,
               const char* title, const char* name, const char* points,
               std::uint32_t position) {
  if (!out.is_open()) return;
  char row[192];
  std::memcpy(row, row_template.data(), row_template.size());
  row[row_template.size()] = '\0';
  overlay_text(row, name, at.name);
  overlay_text(row, title, at.title);
  overlay_text(row, points, at.points);
  char digits[12];
  format_position(position, digits);
  // A position of more digits than its field takes the whole field and the
  // row grows, so no frame character is overwritten. Done last, since it
  // moves everything to its right.
  if (std::strlen(digits) <= position_width)
    overlay_text(row, digits, at.position);
  else
    replace_span(row, digits, at.position, position_width);
  out.put(row);
}

}  // namespace

void write_ansi_row(RunState& run, const char* title, const char* name, const char* points,
                    std::uint32_t position) {
  write_row(run.frame.ansi, ansi_row_template, ansi_columns, title, name, points, position);
}

void write_plain_row(RunState& run, const char* title, const char* name, const char* points,
                     std::uint32_t position) {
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
  while (in.read_line(points, points_read_chars + 1) &&
         in.read_line(name, name_read_chars + 1)) {
    strip_trailing(points, '\n');
    strip_trailing(name, '\n');
    const std::int16_t level = promotion_level(decimal_value(points), step);
    pad_right(name, ' ', 23);
    pad_right(points, ' ', 3);
    rank_title(level, title);
    write_ansi_row(run, title, name, points, position);
    write_plain_row(run, title, name, points, position);
    ++position;
  }
  write_ansi_footer(run);
  write_plain_footer(run);
  in.close();
}

}  // namespace zentu
