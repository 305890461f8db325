// Locations: the saved starting drive and directory, entering the drive and
// directory of a configured path, and putting the saved location back.
#pragma once

#include <string_view>

#include "platform/host.hpp"
#include "text/field_limits.hpp"

namespace zentu {

// What spans the run's steps of the location: set by save_location and
// enter_location, read by the steps that open files and by the end.
struct Location {
  int saved_drive = 0;  // 0: the run started outside every mapped drive
  FieldText<saved_directory_chars> saved_directory = {};
  // The start directory outside every mapped drive, kept as a host
  // directory whatever its length.
  HostDirectory saved_outside;
  int location_drive = 3;  // C:, until a path names a drive
  FieldText<bare_file_name_chars> bare_file_name = {};
};

// Reads the current drive and directory into location (or, outside every
// mapped drive, the host directory); false when they cannot be read (or a
// DOS directory does not fit).
bool save_location(Host& host, Location& location);
// Selects the path's drive and makes its directory current; bare_file_name
// then holds the path's file name. False when the directory could not be
// entered (the location is then wherever it was), when the drive selected
// (named by the prefix, or kept as the location drive) is not there, and
// when the path's directory part is too long: a path never lands on another
// drive or directory than the one it names.
bool enter_location(Host& host, Location& location, const char* path);
// Why enter_location failed for path, for the log and the set-up report.
struct EnterTrouble {
  enum Kind : unsigned char {
    none,                // it did not fail
    drive_not_mapped,    // the drive selected (drive) is not mapped
    directory_too_long,  // the directory part is over directory_part_chars
    directory,           // tried: the host directory missing or not entered; why
  };
  Kind kind = none;
  int drive = 0;
  char tried[host_path_size] = {};
  HostError why;
};
// Called right after enter_location(host, location, path) failed, with the
// location as it left it: what it tried and why that failed.
void explain_location(Host& host, const Location& location, const char* path, EnterTrouble& out);

// Selects the saved drive and makes the saved directory current again (or
// returns to the saved host directory); false when it cannot be entered.
bool restore_location(Host& host, const Location& location);

// The four parts of a path, cut as entering a location cuts them. The
// directory part holds one more character than its limit: a part of
// directory_part_chars that ends in a separator keeps it (it is the same
// directory), and a longer one is refused, never cut.
struct PathParts {
  FieldText<directory_part_chars + 1> directory = {};
  std::size_t directory_length = 0;  // before any cut, its final separator included
  FieldText<name_part_chars> name = {};
  FieldText<extension_part_chars> extension = {};
};
PathParts split_path(const char* path);
// The file name part of a path as it stands, uncut: what follows its drive
// prefix and its last backslash or slash.
std::string_view path_file_name(const char* path);
// More than directory_part_chars characters, a final backslash or slash not
// counted: a cut part would name another directory (often a parent).
bool directory_part_too_long(const PathParts& parts);
// The drive number of a recognised "C:" to "Z:" prefix, in either case;
// 0 for none (A: and B: are not recognised).
int drive_prefix_number(const char* path);

}  // namespace zentu
