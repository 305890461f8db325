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

// How the host spells an absolute directory: "/srv/bbs" (posix), or
// "C:\BBS", "C:/BBS", "\BBS" or "/BBS" (on the current drive) and
// "\\server\share\dir" or "//server/share/dir" (windows).
enum class DirectorySpelling : unsigned char { posix, windows };

// Reads the setting text (nullptr when unset) into map: comma-separated
// entries L=DIR, the letter A to Z in either case, DIR an absolute path in
// the host's spelling. Unset or empty, the map is C=/. False, with the
// problem line in problem, when the text is malformed; nothing on the host
// is looked at (each host checks the directories itself).
bool parse_drive_map(const char* setting, DriveMap* map, char* problem, std::size_t size,
                     DirectorySpelling spelling = DirectorySpelling::posix);

// The complaint of an entry whose directory is not there.
inline constexpr const char drive_entry_missing[] = "does not name an existing directory";

// The problem line of an entry: ZENTU_DRIVES: entry "TEXT" COMPLAINT, the
// entry shown in printable ASCII and cut short when long.
void drive_entry_problem(const DriveMapEntry& entry, const char* complaint, char* problem,
                         std::size_t size);

}  // namespace zentu
