// --check: a report on the set-up that a sysop can act on. It reads
// everything a run reads, starts nothing and writes nothing (no log either);
// it enters the directories a run would enter and returns at the end.
#pragma once

#include "config/options.hpp"
#include "platform/host.hpp"

namespace zentu {

// Writes the report after the banner and answers the exit code: 0 when the
// game can be started and every enabled output's directory can be entered
// and written, 1 otherwise or for a usage error, 2 where a run would exit 2.
int run_check(Host& host, const Options& options, int argc, const char* const* argv);

}  // namespace zentu
