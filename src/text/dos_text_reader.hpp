// DOS text-mode line reading over a byte source: CR LF is one line end, a
// lone LF is a line end too, a lone CR stays, Ctrl-Z ends the data.
#pragma once

#include <cstddef>

#include "text/byte_stream.hpp"
#include "text/line_scan.hpp"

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
  // Bytes of out after the terminator may change. Inline for its common
  // case: the line lies whole in the buffer.
  std::size_t read_line(char* out, std::size_t limit) {
    using namespace line_scan;
    std::size_t first_nul = no_nul;
    if (limit == 0 || end_ - pos_ < limit) return read_line_from(out, limit, 0, first_nul);
    // The buffer holds as much as the line may take and the byte after
    // it, so a line end is found whole.
    const std::size_t most = limit - 1;
    const char* run = buffer_ + pos_;
    const std::size_t k = copy_run(run, most, out, 0, first_nul);
    pos_ += k;
    std::size_t n = k;
    if (k < most) {
      if (run[k] == '\n') {
        pos_ += 1;
      } else if (run[k] == '\r' && run[k + 1] == '\n') {
        pos_ += 2;
      } else {  // a Ctrl-Z or a lone CR
        return read_line_from(out, limit, n, first_nul);
      }
      out[n++] = '\n';
    }
    out[n] = '\0';
    text_length_ = first_nul != no_nul ? first_nul : k;
    return n;
  }
  // Reads one whole line, for data whose every line stands at its place
  // (a drop file): as read_line, but a line longer than limit - 1
  // characters is cut there and the rest of it, its line end included, is
  // skipped, and a Ctrl-Z ends the data only as the first character of a
  // line (elsewhere it is one of the line's). limit is 2 or more.
  std::size_t read_cut_line(char* out, std::size_t limit);
  // The last line read as text: its characters before its line end and
  // before its first NUL byte.
  std::size_t text_length() const { return text_length_; }

 private:
  bool fill();
  // The next byte (0 to 255), or -1 at the end of the data.
  int take_byte();
  // read_line from its character n on (first_nul as copy_run keeps it).
  std::size_t read_line_from(char* out, std::size_t limit, std::size_t n, std::size_t first_nul);

  ByteSource* source_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t text_length_ = 0;
  bool ended_ = true;
  char buffer_[text_reader_buffer_size];
};

}  // namespace zentu
