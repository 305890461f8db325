// Appending the closing note.
#include "bulletins/closing_note.hpp"
#include "run/output_place.hpp"
#include "run/steps.hpp"

namespace zentu {

Stop write_closing_note(Host& host, Location& location, const InterfaceConfig& config,
                        OutputReport& r) {
  OutputPlace resolved;
  const Stop stop = resolve_output(host, location, output_path(config, Output::note), true,
                                   ResolveMode::run, resolved);
  if (resolved.off) {
    r.what = OutputReport::switched_off;
    return Stop::none;
  }
  r.trouble = resolved.trouble;
  r.place = resolved.place;
  r.error = resolved.unnamed;
  r.what = stop == Stop::bad_path ? OutputReport::no_directory : OutputReport::failed;
  if (stop != Stop::none) return stop;
  const Opened note = host.open_append(r.place);
  r.error = note.error;
  if (note.file == no_file) return Stop::quiet;
  // The whole note goes out in one append so that notes of runs on other
  // nodes never mix with it.
  char bytes[closing_note_size];
  const std::size_t n = render_closing_note(config.note_text, bytes);
  const HostError written = n == 0 ? HostError{} : host.write(note.file, bytes, n);
  // A line appended is on the disk before the run says so: a power cut
  // during the append may lose this line, never an earlier one.
  const HostError synced = !written.failed() && n > 0 ? host.sync_file(note.file) : HostError{};
  host.close(note.file);
  if (written.failed() || synced.failed()) {
    r.error = written.failed() ? written : synced;
    return Stop::none;
  }
  r.what = OutputReport::written;
  r.bytes = n;
  return Stop::none;
}

}  // namespace zentu
