// The closing note: one configured line appended to a configured file at the
// end of every run.
#pragma once

namespace zentu {

struct RunState;

void write_closing_note(RunState& run);

}  // namespace zentu
