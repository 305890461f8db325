// The closing note: the configured line, as it goes to the note file.
#pragma once

#include <cstddef>

#include "text/field_limits.hpp"

namespace zentu {

// Every byte of the note, its line end as CR LF.
inline constexpr std::size_t closing_note_size = 2 * (note_text_chars + 2);

// The bytes of the note text with each "\n" as CR LF; answers their count.
std::size_t render_closing_note(const char* note_text, char (&out)[closing_note_size]);

}  // namespace zentu
