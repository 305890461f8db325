// A caller's words made no options: a word that begins with '-' or '/' is
// an option to most programs ('/' to DOS ones and to DOSBox's batch
// commands), so in a caller's value such a word begins with '_' instead.
// Words are split on blanks and tabs, as the game's words are.
#pragma once

#include <cstddef>

namespace zentu {

inline constexpr char option_mask = '_';

constexpr bool is_option_mark(char c) { return c == '-' || c == '/'; }

// Makes the first byte of each word of text (zero-terminated) that is an
// option mark option_mask; calls masked(index, byte) for each one so made.
template <class Masked>
constexpr void mask_option_marks(char* text, Masked&& masked) {
  bool word_start = true;
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      word_start = true;
      continue;
    }
    if (word_start && is_option_mark(c)) {
      masked(i, c);
      text[i] = option_mask;
    }
    word_start = false;
  }
}

}  // namespace zentu
