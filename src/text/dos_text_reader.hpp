// DOS text-mode line reading over a byte source: CR LF is one line end, a
// lone LF is a line end too, a lone CR stays, Ctrl-Z ends the data.
#pragma once

#include <cstddef>

#include "text/byte_stream.hpp"

namespace zentu {

// Bytes asked of the source in one read.
inline constexpr std::size_t text_reader_buffer_size = 16 * 1024;

class TextReader {
 public:
  void attach(ByteSource& source);
  // Forgets the source (its owner closes it); every read then ends.
  void detach();
  // Reads one line, its "\n" included, into out, taking at most limit - 1
  // characters, and terminates it. Answers the number of characters taken:
  // 0, with out empty, when none is left before the end of the data.
  // Bytes of out after the terminator may change.
  std::size_t read_line(char* out, std::size_t limit);
  // The last line read as text: its characters before its line end and
  // before its first NUL byte.
  std::size_t text_length() const { return text_length_; }

 private:
  bool fill();

  ByteSource* source_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t text_length_ = 0;
  bool ended_ = true;
  char buffer_[text_reader_buffer_size];
};

}  // namespace zentu
