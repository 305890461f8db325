// The directories of a ZENTU_DRIVES map on POSIX: each entry checked to name
// an existing directory and resolved to the drive's root.
#pragma once

#include <cstddef>

#include "platform/drive_map.hpp"

namespace zentu {

// The entry's directory resolved with realpath into root, without a final
// '/' ("" for the host's root). False, with the problem line in problem,
// when it is not an existing directory.
bool drive_entry_root(const DriveMapEntry& entry, char* root, std::size_t root_size, char* problem,
                      std::size_t size);

// Every entry of map names an existing directory; else false with the
// problem line of the first that does not.
bool check_drive_map(const DriveMap& map, char* problem, std::size_t size);

}  // namespace zentu
