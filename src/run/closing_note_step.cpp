// Appending the closing note.
#include "bulletins/closing_note.hpp"
#include "run/file_places.hpp"
#include "run/steps.hpp"

namespace zentu {

Stop write_closing_note(Host& host, Location& location, const InterfaceConfig& config,
                        OutputReport* report) {
  OutputReport own;
  OutputReport& r = report ? *report : own;
  const char* path = config.note_path;
  if (is_disabled_path(path)) {
    r.what = OutputReport::switched_off;
    return Stop::none;
  }
  if (!enter_location(host, location, path)) {
    explain_location(host, location, path, r.trouble);
    r.what = OutputReport::no_directory;
    return Stop::bad_path;
  }
  r.what = OutputReport::failed;
  if (!place_to_write(host, location.bare_file_name, r.place)) {
    r.error = {HostError::too_long, 0};
    return Stop::quiet;
  }
  const Opened note = host.open_append(r.place);
  r.error = note.error;
  if (note.file == no_file) return Stop::quiet;
  // The whole note goes out in one append so that notes of runs on other
  // nodes never mix with it.
  char bytes[closing_note_size];
  const std::size_t n = render_closing_note(config.note_text, bytes);
  const HostError written = n == 0 ? HostError{} : host.write(note.file, bytes, n);
  host.close(note.file);
  if (written.failed()) {
    r.error = written;
    return Stop::none;
  }
  r.what = OutputReport::written;
  r.bytes = n;
  return Stop::none;
}

}  // namespace zentu
