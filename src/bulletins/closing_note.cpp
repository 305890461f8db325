// The closing note's bytes.
#include "bulletins/closing_note.hpp"

namespace zentu {

std::size_t render_closing_note(const char* note_text, char (&out)[closing_note_size]) {
  std::size_t n = 0;
  // Keeping two bytes free on each pass means an over-long text is never cut between CR and LF.
  for (const char* p = note_text; *p && n + 2 <= closing_note_size; ++p) {
    if (*p == '\n') out[n++] = '\r';
    out[n++] = *p;
  }
  return n;
}

}  // namespace zentu
