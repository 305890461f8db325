// Finding where a line's run of ordinary bytes ends, a machine word at a
// time: the line reader's inner loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zentu::line_scan {

inline constexpr char ctrl_z = 26;
inline constexpr std::size_t no_nul = static_cast<std::size_t>(-1);

inline bool ends_run(char c) { return c == '\n' || c == '\r' || c == ctrl_z; }

// A word without a byte below 27 holds no line end, no Ctrl-Z and no NUL.
// The lowest byte so flagged is a true one (a borrow only runs upward from a
// flagged byte), so on a little-endian machine the first flagged byte in
// memory is exact.
using Word = std::uintptr_t;
inline constexpr std::size_t word_size = sizeof(Word);
inline constexpr Word ones = ~Word{0} / 0xff;
constexpr Word low_flags(Word w) { return (w - ones * 27) & ~w & (ones * 0x80); }
inline constexpr bool by_words = std::endian::native == std::endian::little;

// A byte below 27 that does not end the run: a NUL is remembered at its
// index in the line, the first one only.
inline void note_control(char c, std::size_t at, std::size_t& first_nul) {
  if (c == '\0' && first_nul == no_nul) first_nul = at;
}

// Copies run[0, k) to out and answers k: the index of the first line end or
// Ctrl-Z among the first room bytes, room when there is none. Bytes of out
// up to room may be written beyond k. first_nul (an index from the line's
// start, line_at being the run's) is set at the run's first NUL when unset.
[[gnu::always_inline]] inline std::size_t copy_run(const char* run, std::size_t room, char* out,
                                                   std::size_t line_at, std::size_t& first_nul) {
  std::size_t i = 0;
  if constexpr (by_words) {
    for (; i + word_size <= room; i += word_size) {
      Word w;
      std::memcpy(&w, run + i, word_size);
      std::memcpy(out + i, &w, word_size);
      const Word flags = low_flags(w);
      if (flags == 0) continue;
      // The rest of the word byte by byte: another control byte (a tab, a
      // NUL) is ordinary.
      for (std::size_t k = i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
           k < i + word_size; ++k) {
        if (ends_run(run[k])) return k;
        note_control(run[k], line_at + k, first_nul);
      }
    }
  }
  for (; i < room; ++i) {
    const char c = run[i];
    if (static_cast<unsigned char>(c) < 27) {
      if (ends_run(c)) return i;
      note_control(c, line_at + i, first_nul);
    }
    out[i] = c;
  }
  return room;
}

}  // namespace zentu::line_scan
