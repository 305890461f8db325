// Reading "zentu.cfg".
#include "config/interface_config.hpp"

#include <cstring>

#include "config/interface_layout.hpp"
#include "text/ascii_case.hpp"
#include "text/text_fields.hpp"

namespace zentu {
namespace {

// A value cut to its field: at most its capacity, terminated.
void cut_into(std::span<char> field, std::string_view value) {
  const std::size_t n = value.size() < field.size() - 1 ? value.size() : field.size() - 1;
  std::memcpy(field.data(), value.data(), n);
  field[n] = '\0';
}

// The note text keeps at most its field's capacity less one, then its line
// end when the line had one.
void store_note(std::span<char> field, const char* line) {
  std::size_t n = std::strlen(line);
  const bool had_end = n > 0 && line[n - 1] == '\n';
  std::size_t text = had_end ? n - 1 : n;
  if (text > field.size() - 2) text = field.size() - 2;
  std::memcpy(field.data(), line, text);
  if (had_end) field[text++] = '\n';
  field[text] = '\0';
}

void store(const ConfigLine& row, InterfaceConfig& c, char* line) {
  switch (row.kind) {
    case ConfigLineKind::unused:
      return;
    case ConfigLineKind::name:
      copy_until(line, line, '\n');
      cut_into(row.field.at(c), line);
      return;
    case ConfigLineKind::path:
    case ConfigLineKind::appended_path:
      // Every path field holds a whole read of config_long_read - 1.
      copy_until(line, row.field.at(c).data(), '\n');
      return;
    case ConfigLineKind::note_text:
      store_note(row.field.at(c), line);
      return;
    case ConfigLineKind::frame_text:
      cut_into(row.field.at(c), line);
      return;
  }
}

}  // namespace

bool is_disabled_path(const char* path) {
  return ascii_upper(path[0]) == 'N' && ascii_upper(path[1]) == 'O';
}

InterfaceConfig read_interface_lines(TextReader& in) {
  InterfaceConfig c;
  char line[config_long_read];
  for (const ConfigLine& row : config_lines) {
    if (!in.read_line(line, config_read_limit(row.kind))) return c;
    store(row, c, line);
  }
  return c;
}

}  // namespace zentu
