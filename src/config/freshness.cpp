// The freshness test and its stamp.
#include "config/freshness.hpp"

#include "bulletins/frame_templates.hpp"
#include "run/run_state.hpp"
#include "text/text_fields.hpp"

namespace zentu {

int is_fresh(RunState& run, const char* name) {
  Seconds modified = 0;
  // A time that cannot be had counts as not fresh, and the frame stays as it was.
  if (!run.host.modified_time(name, &modified)) return 0;
  const Seconds now = run.host.now();
  const double age = static_cast<double>(now - modified);
  // An age equal to the window still counts as fresh.
  if (age > freshness_window) return 0;
  char text[26];
  run.host.local_time_text(now, text);
  char stamp[26];
  // Without its line end the stamp cannot break the frame line it is laid over.
  copy_until(text, stamp, '\n');
  overlay_text(run.frame.ansi_updated, stamp, ansi_updated_column);
  overlay_text(run.frame.plain_updated, stamp, plain_updated_column);
  return 1;
}

}  // namespace zentu
