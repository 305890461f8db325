// Bulletin header and footer.
#include "bulletins/frame.hpp"

#include <cstring>

#include "bulletins/template_line.hpp"
#include "text/text_fields.hpp"

namespace zentu {
namespace {

// Writes a name from column on, over whatever follows its field, but never
// over the line's final line end.
void overlay_name(char* line, const char* name, std::size_t column) {
  // A name shorter than its field leaves the template's bytes after it as they are; a longer one
  // overwrites them, so the line keeps its length.
  std::size_t last = std::strlen(line);
  if (last > 0 && line[last - 1] == '\n') --last;
  for (std::size_t i = 0; name[i] != '\0' && column + i < last; ++i) line[column + i] = name[i];
}

}  // namespace

void write_header(TextWriter& out, const FrameVersion& v, BulletinKind kind,
                  const FrameValues& values) {
  char system[frame_line_size];
  copy_template_line(system, v.lines[frame_system_line]);
  // The system name must go in first: in the plain version it has columns 14 to 48, and what runs
  // on from 49 is covered again by the sysop name.
  overlay_name(system, values.system_name, v.system_column);
  overlay_name(system, values.sysop_name, v.sysop_column);
  char updated[frame_line_size];
  copy_template_line(updated, v.lines[frame_updated_line]);
  overlay_text(updated, values.updated, static_cast<std::uint16_t>(v.updated_column));

  // The hall of fame counts as a table too, so it gets the ranks title followed by its own.
  const bool table = kind != kind_information;
  out.put(values.start_text);
  out.put(v.lines[frame_top_border]);
  out.put(v.lines[frame_title_rule]);
  if (table) out.put(v.lines[frame_ranks_title]);
  if (kind == kind_information) out.put(v.lines[frame_information_title]);
  if (kind == kind_hall_of_fame) out.put(v.lines[frame_hall_of_fame_title]);
  out.put(v.lines[frame_separator]);
  out.put(system);
  out.put(updated);
  if (table) {
    out.put(v.lines[frame_table_top_rule]);
    out.put(v.lines[frame_column_captions]);
    out.put(v.lines[frame_table_rule]);
  } else {
    out.put(v.lines[frame_empty_line]);
  }
}

// Opens with the same separator template as the header, so the caller writes the body between the
// two calls; end_text comes last, after the bottom border.
void write_footer(TextWriter& out, const FrameVersion& v, const FrameValues& values) {
  out.put(v.lines[frame_separator]);
  out.put(v.lines[frame_footer_title]);
  out.put(v.lines[frame_notice_line]);
  out.put(v.lines[frame_footer_rule]);
  out.put(v.lines[frame_bottom_border]);
  out.put(values.end_text);
}

}  // namespace zentu
