// Reading "zentu.cfg".
#include "config/interface_config.hpp"

#include <cstring>

#include "text/ascii_case.hpp"
#include "text/field_copy.hpp"
#include "text/text_fields.hpp"

namespace zentu {
namespace {

// A value cut to its field: at most N - 1 characters.
template <std::size_t N>
void store(char (&field)[N], char* line, bool keep_line_end) {
  copy_until(line, line, keep_line_end ? 0 : '\n');
  cut_to_field(field, line);
}

// The note text keeps at most note_text_chars characters, then its line end when the
// line had one.
void store_note(char (&field)[note_text_chars + 2], const char* line) {
  std::size_t n = std::strlen(line);
  const bool had_end = n > 0 && line[n - 1] == '\n';
  std::size_t text = had_end ? n - 1 : n;
  if (text > note_text_chars) text = note_text_chars;
  std::memcpy(field, line, text);
  if (had_end) field[text++] = '\n';
  field[text] = '\0';
}

}  // namespace

bool is_disabled_path(const char* path) {
  return ascii_upper(path[0]) == 'N' && ascii_upper(path[1]) == 'O';
}

InterfaceConfig read_interface_lines(TextReader& in) {
  InterfaceConfig c;
  char line[config_long_read];
  if (!in.read_line(line, config_short_read)) return c;  // line 1 is not used
  if (!in.read_line(line, config_short_read)) return c;
  store(c.system_name, line, false);
  if (!in.read_line(line, config_short_read)) return c;
  store(c.sysop_name, line, false);
  char* fields[] = {c.note_path,        c.note_text,       c.ranks_plain_path,
                    c.ranks_ansi_path,  c.info_plain_path, c.info_ansi_path,
                    c.fame_plain_path,  c.fame_ansi_path,  c.bulletin_start_text,
                    c.bulletin_end_text};
  for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
    if (!in.read_line(line, config_long_read)) return c;
    char* f = fields[i];
    if (f == c.note_text)
      store_note(c.note_text, line);
    else if (f == c.bulletin_start_text)
      store(c.bulletin_start_text, line, true);
    else if (f == c.bulletin_end_text)
      store(c.bulletin_end_text, line, true);
    else
      // Every path field holds a whole read of config_long_read - 1.
      copy_until(line, f, '\n');
  }
  return c;
}

}  // namespace zentu
