/*
 * Runs render_closing_note over a table of texts and compares only the counted bytes, as the
 * output has no terminator; the longest case is note_text_chars high bytes and a line end.
 */
#include "bulletins/closing_note.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zentu {
namespace {

TEST(ClosingNote, LineEndsBecomeCrLfAndNothingElseChanges) {
  struct Case {
    std::string text, bytes;
  } cases[] = {
      {"Back from the game.\n", "Back from the game.\r\n"},
      {"no end", "no end"},
      {"\n", "\r\n"},
      {"", ""},
      {std::string(note_text_chars, '\xb3') + "\n", std::string(note_text_chars, '\xb3') + "\r\n"},
  };
  for (const Case& c : cases) {
    char out[closing_note_size];
    const std::size_t n = render_closing_note(c.text.c_str(), out);
    EXPECT_EQ(std::string(out, n), c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace zentu
