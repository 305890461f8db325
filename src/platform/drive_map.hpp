// The ZENTU_DRIVES setting: drive letters mapped to host directories, read
// into a fixed table, with the one-line problem that a malformed setting gives.
#pragma once

#include <cstddef>

#include "text/drive_letter.hpp"

namespace zentu {

inline constexpr const char drive_map_setting[] = "ZENTU_DRIVES";
// Room for a problem line with its terminator; a long entry is shortened.
inline constexpr std::size_t drive_map_problem_size = 256;

// One L=DIR entry, as spans of the setting text (not terminated).
struct DriveMapEntry {
  int drive = 0;  // 1 = A: to 26 = Z:
  const char* text = nullptr;
  std::size_t text_length = 0;
  const char* dir = nullptr;
  std::size_t dir_length = 0;
};

// The entries in the order of the setting; no drive appears twice.
struct DriveMap {
  DriveMapEntry entries[drive_count];
  int count = 0;
};

// Reads the setting text (nullptr when unset) into map: comma-separated
// entries L=DIR, the letter A to Z in either case, DIR an absolute path.
// Unset or empty, the map is C=/. False, with the problem line in problem,
// when the text is malformed; nothing on the host is looked at.
bool parse_drive_map(const char* setting, DriveMap* map, char* problem, std::size_t size);

// The entry's directory resolved with realpath into root, without a final
// '/' ("" for the host's root). False, with the problem line in problem,
// when it is not an existing directory.
bool drive_entry_root(const DriveMapEntry& entry, char* root, std::size_t root_size, char* problem,
                      std::size_t size);

// Every entry of map names an existing directory; else false with the
// problem line of the first that does not.
bool check_drive_map(const DriveMap& map, char* problem, std::size_t size);

}  // namespace zentu
