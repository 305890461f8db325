// DOS text-mode line reading.
#include "text/dos_text_reader.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zentu {

namespace {
constexpr char ctrl_z = 26;

bool ends_run(char c) { return c == '\n' || c == '\r' || c == ctrl_z; }

// A line is scanned a machine word at a time: a word without a byte below
// 27 holds no line end, no Ctrl-Z and no NUL. The lowest byte so flagged is
// a true one (a borrow only runs upward from a flagged byte), so on a
// little-endian machine the first flagged byte in memory is exact.
using Word = std::uintptr_t;
constexpr std::size_t word_size = sizeof(Word);
constexpr Word ones = ~Word{0} / 0xff;
constexpr Word low_flags(Word w) { return (w - ones * 27) & ~w & (ones * 0x80); }
constexpr bool scan_by_words = std::endian::native == std::endian::little;

constexpr std::size_t no_nul = static_cast<std::size_t>(-1);

// A byte below 27 that does not end the run: a NUL is remembered at its
// index in the line (from where the run starts), the first one only.
inline void note_control(char c, std::size_t at, std::size_t& first_nul) {
  if (c == '\0' && first_nul == no_nul) first_nul = at;
}

// Copies run[0, k) to out and answers k: the index of the first line end or
// Ctrl-Z among the first room bytes, room when there is none. Bytes of out
// up to room may be written beyond k. first_nul (an index from the line's
// start, line_at being the run's) is set at the run's first NUL when unset.
[[gnu::always_inline]] inline std::size_t copy_run(const char* run, std::size_t room, char* out, std::size_t line_at,
                     std::size_t& first_nul) {
  std::size_t i = 0;
  if constexpr (scan_by_words) {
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

}  // namespace

void TextReader::attach(ByteSource& source) {
  source_ = &source;
  pos_ = end_ = 0;
  ended_ = false;
}

void TextReader::detach() {
  source_ = nullptr;
  ended_ = true;
  pos_ = end_ = 0;
}

bool TextReader::fill() {
  if (ended_) return false;
  long n = source_->read(buffer_, text_reader_buffer_size);
  if (n <= 0) {  // a read error counts as the end of the data
    ended_ = true;
    return false;
  }
  pos_ = 0;
  end_ = static_cast<std::size_t>(n);
  return true;
}

std::size_t TextReader::read_line(char* out, std::size_t limit) {
  text_length_ = 0;
  if (limit == 0) return 0;
  const std::size_t most = limit - 1;
  std::size_t n = 0;
  std::size_t first_nul = no_nul;
  if (end_ - pos_ >= limit) {
    // The common case: the buffer holds as much as the line may take and
    // the byte after it, so a line end is found whole.
    const char* run = buffer_ + pos_;
    const std::size_t k = copy_run(run, most, out, 0, first_nul);
    pos_ += k;
    n = k;
    if (k == most || run[k] == '\n' || (run[k] == '\r' && run[k + 1] == '\n')) {
      if (k < most) {
        pos_ += run[k] == '\n' ? 1 : 2;
        out[n++] = '\n';
      }
      out[n] = '\0';
      text_length_ = first_nul != no_nul ? first_nul : k;
      return n;
    }
    // A Ctrl-Z or a lone CR: taken below.
  }
  while (n < most) {
    if (pos_ == end_ && !fill()) break;
    const char* run = buffer_ + pos_;
    const std::size_t left = end_ - pos_;
    const std::size_t room = left < most - n ? left : most - n;
    const std::size_t k = copy_run(run, room, out + n, n, first_nul);
    n += k;
    pos_ += k;
    if (k == room) continue;  // the buffer or the line is used up
    const char c = run[k];
    if (c == ctrl_z) {  // the end of the data, whatever follows
      ended_ = true;
      pos_ = end_ = 0;
      break;
    }
    ++pos_;
    if (c == '\n') {
      out[n++] = '\n';
      break;
    }
    // A CR: with an LF after it, even one in the next read, a line end;
    // alone it stays.
    if (pos_ == end_) fill();
    if (pos_ < end_ && buffer_[pos_] == '\n') {
      ++pos_;
      out[n++] = '\n';
      break;
    }
    out[n++] = '\r';
  }
  out[n] = '\0';
  text_length_ = first_nul != no_nul ? first_nul : n > 0 && out[n - 1] == '\n' ? n - 1 : n;
  return n;
}

}  // namespace zentu
