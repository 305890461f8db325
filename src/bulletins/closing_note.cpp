// Appending the closing note.
#include "bulletins/closing_note.hpp"

#include <cstring>

#include "config/interface_config.hpp"
#include "run/run_state.hpp"

namespace zentu {

void write_closing_note(RunState& run) {
  const char* path = run.config.note_path;
  if (is_disabled_path(path)) return;
  enter_location(run, path);
  FileHandle file = run.host.open_append(run.location.bare_file_name);
  if (file == no_file) restore_and_exit(run);
  // The whole note, its line end as CR LF, goes out in one append so that
  // notes of runs on other nodes never mix with it.
  char bytes[2 * sizeof run.config.note_text];
  std::size_t n = 0;
  for (const char* p = run.config.note_text; *p; ++p) {
    if (*p == '\n') bytes[n++] = '\r';
    bytes[n++] = *p;
  }
  if (n > 0) run.host.write(file, bytes, n);
  run.host.close(file);
}

}  // namespace zentu
