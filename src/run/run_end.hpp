// The end of a run: every way a run stops, and the one function that writes
// the stop's message, puts the caller's location back when it was saved,
// closes what is open and answers the exit code. Steps only return a Stop;
// nothing below this decides how the run ends.
#pragma once

#include "platform/host.hpp"
#include "run/location.hpp"

namespace zentu {

enum class Stop : unsigned char {
  none,            // the run goes on (at the end: the normal end)
  long_usage,      // the long usage text; exit code 1
  short_usage,     // the short usage text; exit code 1
  drive_map,       // the drive map's problem line; exit code 2
  no_directory,    // the current directory cannot be read; exit code 2
  bad_path,        // a configured path cannot be entered: its message, then the restore
  quiet,           // a file that must be there cannot be opened: the restore alone
  help,            // the usage lines and one line per option; exit code 0
  version,         // the version line; exit code 0
  check_sound,     // the set-up report found nothing wrong: the restore, exit code 0
  check_problems,  // the set-up report named a problem: the restore, exit code 1
};

class EventLog;

inline constexpr const char* message_no_directory =
    "ERROR!  Unable to get current working directory.\n";
inline constexpr const char* message_bad_path = "ERROR!  Incorrect path specified in ZENTU.CFG.\n";
inline constexpr const char* message_no_restore = "Unable to restore original Drive & Directory\n";

// saved: the location save_location filled, or nullptr before it. Answers
// the exit code: 1 for a usage text, 2 when the start cannot be read, 3 when
// the restore fails, else 0.
// The exit code goes to log (when given) before every file is closed.
int end_run(Host& host, const Location* saved, Stop stop, EventLog* log = nullptr);

}  // namespace zentu
