// DOS text-mode line reading.
#include "text/dos_text_reader.hpp"

namespace zentu {

using namespace line_scan;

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

int TextReader::take_byte() {
  if (pos_ == end_ && !fill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_++]);
}

std::size_t TextReader::read_cut_line(char* out, std::size_t limit) {
  const std::size_t most = limit - 1;
  std::size_t n = 0;
  std::size_t first_nul = no_nul;
  for (bool line_start = true;; line_start = false) {
    int c = take_byte();
    if (c < 0) break;
    if (c == ctrl_z && line_start) {  // the end of the data, whatever follows
      ended_ = true;
      pos_ = end_ = 0;
      break;
    }
    // A CR with an LF after it, even one in the next read, is a line end;
    // alone it stays.
    if (c == '\r' && (pos_ < end_ || fill()) && buffer_[pos_] == '\n') c = buffer_[pos_++];
    if (c == '\n') {
      if (n < most) out[n++] = '\n';
      break;
    }
    if (n == most) continue;  // past the cut: skipped up to the line end
    if (c == 0 && first_nul == no_nul) first_nul = n;
    out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
  text_length_ = first_nul != no_nul ? first_nul : n > 0 && out[n - 1] == '\n' ? n - 1 : n;
  return n;
}

std::size_t TextReader::read_line_from(char* out, std::size_t limit, std::size_t n,
                                       std::size_t first_nul) {
  text_length_ = 0;
  if (limit == 0) return 0;
  const std::size_t most = limit - 1;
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
