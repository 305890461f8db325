// The freshness test that decides whether a source's bulletins are rebuilt,
// and the "Updated" stamp it leaves in the frame.
#pragma once

namespace zentu {

struct RunState;

inline constexpr double freshness_window = 2700.0;  // seconds

// 1 when the named file in the current directory changed at most 2700
// seconds ago (or later than now); the Updated lines are then stamped with
// the time of the test. 0 otherwise, also when its time cannot be read.
int is_fresh(RunState& run, const char* name);

}  // namespace zentu
