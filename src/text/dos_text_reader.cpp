// DOS text-mode line reading.
#include "text/dos_text_reader.hpp"

namespace zentu {

namespace {
constexpr char ctrl_z = 26;
}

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

int TextReader::peek_byte() {
  if (pos_ == end_ && !fill()) return -1;
  char c = buffer_[pos_];
  if (c == ctrl_z) {
    ended_ = true;
    pos_ = end_ = 0;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

int TextReader::next_byte() {
  int c = peek_byte();
  if (c >= 0) ++pos_;
  return c;
}

std::size_t TextReader::read_line(char* out, std::size_t limit) {
  std::size_t n = 0;
  if (limit == 0) return 0;
  while (n + 1 < limit) {
    // Ordinary bytes are copied straight from the buffer.
    while (n + 1 < limit && pos_ < end_) {
      const char c = buffer_[pos_];
      if (c == '\r' || c == ctrl_z) break;
      out[n++] = c;
      ++pos_;
      if (c == '\n') {
        out[n] = '\0';
        return n;
      }
    }
    if (n + 1 >= limit) break;
    int c = next_byte();
    if (c < 0) break;
    if (c == '\r' && peek_byte() == '\n') {
      ++pos_;
      c = '\n';
    }
    out[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  out[n] = '\0';
  return n;
}

}  // namespace zentu
