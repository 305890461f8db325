// Bulletin header and footer.
#include "bulletins/frame.hpp"

#include <cstring>

#include "bulletins/frame_templates.hpp"
#include "bulletins/template_line.hpp"
#include "config/interface_config.hpp"
#include "run/run_state.hpp"

namespace zentu {
namespace {


// Writes a name from column on, over whatever follows its field, but never
// over the line's final line end.
void overlay_name(char* line, const char* name, std::size_t column) {
  std::size_t last = std::strlen(line);
  if (last > 0 && line[last - 1] == '\n') --last;
  for (std::size_t i = 0; name[i] != '\0' && column + i < last; ++i) line[column + i] = name[i];
}

struct Version {
  const std::string_view* lines;
  char* system_line;
  const char* updated_line;
  int system_column;
  int sysop_column;
  TextWriter& out;
};

Version ansi_version(RunState& run) {
  return {ansi_frame,          run.frame.ansi_system, run.frame.ansi_updated,
          ansi_system_column,  ansi_sysop_column,     run.frame.ansi};
}

Version plain_version(RunState& run) {
  return {plain_frame,         run.frame.plain_system, run.frame.plain_updated,
          plain_system_column, plain_sysop_column,     run.frame.plain};
}

void write_header(RunState& run, const Version& v, const char* path, BulletinKind kind) {
  if (is_disabled_path(path)) return;
  enter_location(run, path);
  FileHandle file = run.host.open_replacement(run.location.bare_file_name);
  if (file == no_file) restore_and_exit(run);
  v.out.attach(run.host, file);

  overlay_name(v.system_line, run.config.system_name, static_cast<std::size_t>(v.system_column));
  overlay_name(v.system_line, run.config.sysop_name, static_cast<std::size_t>(v.sysop_column));

  const bool table = kind != kind_information;
  TextWriter& out = v.out;
  out.put(run.config.bulletin_start_text);
  out.put(v.lines[frame_top_border]);
  out.put(v.lines[frame_title_rule]);
  if (table) out.put(v.lines[frame_ranks_title]);
  if (kind == kind_information) out.put(v.lines[frame_information_title]);
  if (kind == kind_hall_of_fame) out.put(v.lines[frame_hall_of_fame_title]);
  out.put(v.lines[frame_separator]);
  out.put(v.system_line);
  out.put(v.updated_line);
  if (table) {
    out.put(v.lines[frame_table_top_rule]);
    out.put(v.lines[frame_column_captions]);
    out.put(v.lines[frame_table_rule]);
  } else {
    out.put(v.lines[frame_empty_line]);
  }
}

void write_footer(RunState& run, const Version& v) {
  TextWriter& out = v.out;
  if (!out.is_open()) return;
  out.put(v.lines[frame_separator]);
  out.put(v.lines[frame_footer_title]);
  out.put(v.lines[frame_notice_line]);
  out.put(v.lines[frame_footer_rule]);
  out.put(v.lines[frame_bottom_border]);
  out.put(run.config.bulletin_end_text);
  // The new bulletin takes the old one's place only when all of it was
  // written; otherwise the old one stays as it was.
  FileHandle file = out.file();
  if (out.flush())
    run.host.commit_replacement(file);
  else
    run.host.discard_replacement(file);
  out.detach();
}

}  // namespace

Frame::Frame() {
  copy_template_line(ansi_system, ansi_frame[frame_system_line]);
  copy_template_line(plain_system, plain_frame[frame_system_line]);
  copy_template_line(ansi_updated, ansi_frame[frame_updated_line]);
  copy_template_line(plain_updated, plain_frame[frame_updated_line]);
}

void write_ansi_header(RunState& run, const char* path, BulletinKind kind) {
  write_header(run, ansi_version(run), path, kind);
}

void write_plain_header(RunState& run, const char* path, BulletinKind kind) {
  write_header(run, plain_version(run), path, kind);
}

void write_ansi_footer(RunState& run) { write_footer(run, ansi_version(run)); }

void write_plain_footer(RunState& run) { write_footer(run, plain_version(run)); }

}  // namespace zentu
