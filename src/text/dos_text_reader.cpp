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
// 27 holds no line end and no Ctrl-Z. The lowest byte so flagged is a true
// one (a borrow only runs upward from a flagged byte), so on a little-endian
// machine the first flagged byte in memory is exact.
using Word = std::uintptr_t;
constexpr std::size_t word_size = sizeof(Word);
constexpr Word ones = ~Word{0} / 0xff;
constexpr Word low_flags(Word w) { return (w - ones * 27) & ~w & (ones * 0x80); }
constexpr bool scan_by_words = std::endian::native == std::endian::little;

// Copies run[0, k) to out and answers k: the index of the first line end or
// Ctrl-Z among the first room bytes, room when there is none. Bytes of out
// up to room may be written beyond k.
std::size_t copy_run(const char* run, std::size_t room, char* out) {
  std::size_t i = 0;
  if constexpr (scan_by_words) {
    for (; i + word_size <= room; i += word_size) {
      Word w;
      std::memcpy(&w, run + i, word_size);
      std::memcpy(out + i, &w, word_size);
      const Word flags = low_flags(w);
      if (flags == 0) continue;
      std::size_t k = i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      // Another control byte (a tab, a NUL) is ordinary: the rest of the
      // word is looked at byte by byte.
      for (; k < i + word_size; ++k)
        if (ends_run(run[k])) return k;
    }
  }
  for (; i < room; ++i) {
    if (ends_run(run[i])) return i;
    out[i] = run[i];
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
  if (limit == 0) return 0;
  const std::size_t most = limit - 1;
  std::size_t n = 0;
  while (n < most) {
    if (pos_ == end_ && !fill()) break;
    const char* run = buffer_ + pos_;
    const std::size_t left = end_ - pos_;
    const std::size_t room = left < most - n ? left : most - n;
    const std::size_t k = copy_run(run, room, out + n);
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
  return n;
}

}  // namespace zentu
