// One run from banner to exit, in its fixed order.
#pragma once

namespace zentu {

struct RunState;

// Never returns: every run ends with an exit code (0 to 3).
[[noreturn]] void run_zentu(RunState& run, int argc, const char* const* argv);

}  // namespace zentu
