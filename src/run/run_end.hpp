// The end of a run: every way a run stops, and the one function that writes
// the stop's message, puts the caller's location back when it was saved,
// closes what is open and answers the exit code. Steps only return a Stop;
// nothing below this decides how the run ends.
#pragma once

#include <cstdint>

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
  game_path,       // the game's directory cannot be entered: as bad_path, nothing started
  quiet,           // a file that must be there cannot be opened: the restore alone
  help,            // the usage lines and one line per option; exit code 0
  version,         // the version line; exit code 0
  check_sound,     // the set-up report found nothing wrong: the restore, exit code 0
  check_problems,  // the set-up report named a problem: the restore, exit code 1
};

class EventLog;

// What a run was asked to do and could not, while it went on or stopped
// through the restore. Any step (or what it calls) adds the kind it met; a
// run that would end with code 0 ends with code 4 when one was added, and
// Stop::bad_path, Stop::game_path and Stop::quiet count as a directory not
// entered and a file not opened on their own. Missing or stale sources, switched-off
// outputs and the game's own exit status are not failures.
struct RunFailures {
  enum Kind : std::uint8_t {
    game = 1,       // the game was not started
    directory = 2,  // a directory was not entered
    config = 4,     // zentu.cfg missing or unreadable
    output = 8,     // a bulletin or the note not opened, written or synced
  };
  std::uint8_t kinds = 0;
  void add(Kind kind) { kinds = static_cast<std::uint8_t>(kinds | kind); }
  bool any() const { return kinds != 0; }
};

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
