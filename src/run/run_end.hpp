// The end of a run: the one function that writes the stop's message, puts
// the caller's location back when it was saved, closes what is open and
// answers the exit code. Steps only return a Stop (run/stop.hpp); nothing
// below this decides how the run ends.
#pragma once

#include "platform/host.hpp"
#include "run/location.hpp"
#include "run/stop.hpp"

namespace zentu {

class EventLog;

// The exit code of a run that would end with 0 but in which something asked
// for failed; 3 (the restore failed) wins over it.
inline constexpr int exit_failed = 4;

inline constexpr const char* message_no_directory =
    "ERROR!  Unable to get current working directory.\n";
inline constexpr const char* message_bad_path = "ERROR!  Incorrect path specified in ZENTU.CFG.\n";
inline constexpr const char* message_no_restore = "Unable to restore original Drive & Directory\n";

// A run that showed a usage text or the incorrect-path message of the game's
// directory (and so started no game) waits ZENTU_LINGER seconds before it
// ends (Host::linger), so that a BBS that stops reading at the door's exit
// passes the message on; every other end returns at once.
//
// saved: the location save_location filled, or nullptr before it. Answers
// the exit code: 1 for a usage text, 2 when the start cannot be read, 3 when
// the restore fails, 4 when the run stopped at a path or a file or failures
// holds a kind, else 0.
// The stop and the exit code go to log (when given) before every file is
// closed.
int end_run(Host& host, const Location* saved, Stop stop, EventLog* log = nullptr,
            const RunFailures* failures = nullptr);

}  // namespace zentu
