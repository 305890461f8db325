// The freshness test and the Updated stamp.
#include "run/freshness.hpp"

namespace zentu {

// Judges a file by its age on the host's clock and turns a passed test into the stamp's two texts;
// a failed test leaves the earlier stamp standing.
Freshness is_fresh(Host& host, const Place& place) {
  Freshness f;
  Seconds modified = 0;
  if (!host.modified_time(place, &modified)) return f;
  const Seconds now = host.now();
  f.found = true;
  f.age = now - modified;
  const double age = static_cast<double>(now - modified);
  // An age of exactly 2700 still passes, 2701 does not.
  if (age > static_cast<double>(freshness_window)) return f;
  f.fresh = true;
  f.when = now;
  return f;
}

void stamp_updated(Host& host, const Freshness& freshness, UpdatedStamp& stamp) {
  if (!freshness.fresh) return;
  host.local_time_text(freshness.when, stamp.text);
  host.local_time_iso(freshness.when, stamp.iso);
}

}  // namespace zentu
