// How a step ends: the run goes on, or it stops in one of a few ways; and
// what was asked for and failed while it went on. A step returns a Stop and
// adds to RunFailures; only the run's end (run_end.hpp) turns them into the
// exit code.
#pragma once

#include <cstdint>

namespace zentu {

// clang-format 14 reads the attribute of an enum as the start of a list.
// clang-format off
enum class [[nodiscard]] Stop : unsigned char {
  none,            // the run goes on (at the end: the normal end)
  long_usage,      // the long usage text; exit code 1
  short_usage,     // the short usage text; exit code 1
  drive_map,       // the drive map's problem line; exit code 2
  no_directory,    // the current directory cannot be read; exit code 2
  bad_path,        // a configured path cannot be entered: its message, then the restore
  game_path,       // as bad_path, for the game's own directory
  quiet,           // a file that must be there cannot be opened: the restore alone
  help,            // the usage lines and one line per option; exit code 0
  version,         // the version line; exit code 0
  check_sound,     // the set-up report found nothing wrong: the restore, exit code 0
  check_problems,  // the set-up report named a problem: the restore, exit code 1
};
// clang-format on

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

}  // namespace zentu
