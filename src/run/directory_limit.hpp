// The longest directory part of a DOS path: 129 characters, its final
// backslash or slash not counted. A longer one is an incorrect path, never
// cut: a cut part names another directory (often a parent) than the one the
// path names. One that only loses its final separator is the same
// directory.
#pragma once

#include <cstddef>

namespace zentu {

inline constexpr std::size_t max_directory_part = 129;

// directory is the directory part of a path (up to and including its last
// separator), length its length.
bool directory_part_too_long(const char* directory, std::size_t length);

}  // namespace zentu
