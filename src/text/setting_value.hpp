// A value of the game's settings file: the first characters of its line up
// to the line end (never the line end itself), padded on the right with
// blanks to its field's width, so that every information row keeps its
// columns whether the line is short, empty, or the file's last without a
// line end.
#pragma once

#include <cstddef>

namespace zentu {

// field := at most width characters of line before its first '\n', padded
// with blanks to exactly width; field holds width + 1 bytes.
void take_setting_value(const char* line, char* field, std::size_t width);

}  // namespace zentu
