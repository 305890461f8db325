// Locations: the saved starting drive and directory, entering the drive and
// directory of a configured path, and the restore that ends every run.
#pragma once

namespace zentu {

struct RunState;

struct Location {
  int saved_drive = 0;
  char saved_directory[143 + 1] = {};
  int location_drive = 3;  // C:
  char bare_file_name[12 + 1] = {};
};

inline constexpr const char* message_no_directory =
    "ERROR!  Unable to get current working directory.\n";
inline constexpr const char* message_bad_path = "ERROR!  Incorrect path specified in ZENTU.CFG.\n";
inline constexpr const char* message_no_restore = "Unable to restore original Drive & Directory\n";

// Ends the process with exit code 2 when the location cannot be read.
void save_location(RunState& run);
// Returns only when the path's directory was entered; bare_file_name then
// holds the path's file name.
void enter_location(RunState& run, const char* path);
[[noreturn]] void restore_and_exit(RunState& run);

// The four parts of a path, cut as entering a location cuts them.
struct PathParts {
  char directory[129 + 1] = {};
  char name[8 + 1] = {};
  char extension[4 + 1] = {};
};
void split_path(const char* path, PathParts& parts);
// The drive number of a recognised "C:" to "Z:" prefix, in either case;
// 0 for none (A: and B: are not recognised).
int drive_prefix_number(const char* path);

}  // namespace zentu
