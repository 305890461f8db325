// Saving, entering and restoring locations.
#include "run/location.hpp"

#include <cstdlib>
#include <cstring>

#include "run/run_state.hpp"
#include "text/text_fields.hpp"

namespace zentu {
namespace {

template <std::size_t N>
void take_cut(char (&field)[N], const char* begin, std::size_t length) {
  if (length > N - 1) length = N - 1;
  std::memcpy(field, begin, length);
  field[length] = '\0';
}

}  // namespace

int drive_prefix_number(const char* path) {
  if (path[0] == '\0' || path[1] != ':') return 0;
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'C' || letter > 'Z') return 0;
  return letter - 'A' + 1;
}

void split_path(const char* path, PathParts& parts) {
  const char* p = path;
  if (p[0] != '\0' && p[1] == ':') p += 2;
  const char* last_separator = nullptr;
  for (const char* q = p; *q; ++q)
    if (*q == '\\' || *q == '/') last_separator = q;
  const char* rest = last_separator ? last_separator + 1 : p;
  take_cut(parts.directory, p, static_cast<std::size_t>(rest - p));
  const char* dot = std::strrchr(rest, '.');
  const char* end = rest + std::strlen(rest);
  const char* name_end = dot ? dot : end;
  take_cut(parts.name, rest, static_cast<std::size_t>(name_end - rest));
  take_cut(parts.extension, name_end, static_cast<std::size_t>(end - name_end));
}

void save_location(RunState& run) {
  Host& host = run.host;
  if (const char* problem = host.drive_map_problem()) {
    write_console(run, problem);
    write_console(run, "\n");
    host.exit_process(2);
  }
  run.location.saved_drive = host.current_drive();
  if (!host.current_directory(run.location.saved_directory,
                              sizeof run.location.saved_directory)) {
    write_console(run, message_no_directory);
    host.exit_process(2);
  }
}

void enter_location(RunState& run, const char* path) {
  Location& loc = run.location;
  if (int drive = drive_prefix_number(path)) loc.location_drive = drive;
  run.host.select_drive(loc.location_drive);

  PathParts parts;
  split_path(path, parts);
  strip_trailing(parts.directory, '\\');
  std::size_t n = std::strlen(parts.name);
  std::memcpy(loc.bare_file_name, parts.name, n);
  std::memcpy(loc.bare_file_name + n, parts.extension, std::strlen(parts.extension) + 1);

  if (!run.host.change_directory(parts.directory)) {
    write_console(run, message_bad_path);
    restore_and_exit(run);
  }
}

void restore_and_exit(RunState& run) {
  Host& host = run.host;
  host.select_drive(run.location.saved_drive);
  if (!host.change_directory(run.location.saved_directory)) {
    write_console(run, message_no_restore);
    host.exit_process(3);
  }
  host.exit_process(0);
  std::abort();  // a host whose process end returned
}

}  // namespace zentu
