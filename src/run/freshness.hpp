// The freshness test that decides whether a source's bulletins are rebuilt.
#pragma once

#include "platform/host.hpp"

namespace zentu {

inline constexpr Seconds freshness_window = 2700;  // seconds

struct Freshness {
  bool fresh = false;
  Seconds when = 0;    // the time of the test, when fresh
  bool found = false;  // the source's time could be read
  Seconds age = 0;     // then: the seconds since it changed (negative: later than now)
};

// Fresh when the file at place changed at most freshness_window seconds
// before now (or later than now); not when its time cannot be read.
Freshness is_fresh(Host& host, const Place& place);

// The "Updated" stamp: the time of the last freshness test that passed, as
// the frame shows it; empty until one passed.
struct UpdatedStamp {
  char text[local_time_size] = {};
  char iso[iso_time_size] = {};  // the same instant in ISO 8601, for the web files
};
// Sets the stamp from a passed test.
void stamp_updated(Host& host, const Freshness& freshness, UpdatedStamp& stamp);

}  // namespace zentu
