// Appending the closing note.
#include "bulletins/closing_note.hpp"
#include "run/file_places.hpp"
#include "run/steps.hpp"

namespace zentu {

Stop write_closing_note(Host& host, Location& location, const InterfaceConfig& config) {
  const char* path = config.note_path;
  if (is_disabled_path(path)) return Stop::none;
  if (!enter_location(host, location, path)) return Stop::bad_path;
  Place place;
  if (!place_to_write(host, location.bare_file_name, place)) return Stop::quiet;
  const Opened note = host.open_append(place);
  if (note.file == no_file) return Stop::quiet;
  // The whole note goes out in one append so that notes of runs on other
  // nodes never mix with it.
  char bytes[closing_note_size];
  const std::size_t n = render_closing_note(config.note_text, bytes);
  if (n > 0) host.write(note.file, bytes, n);
  host.close(note.file);
  return Stop::none;
}

}  // namespace zentu
