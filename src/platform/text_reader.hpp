// DOS text-mode line reading over a host file: CR LF is one line end, a lone
// LF is a line end too, a lone CR stays, Ctrl-Z ends the data.
#pragma once

#include <cstddef>

#include "platform/host.hpp"

namespace zentu {

class TextReader {
 public:
  void attach(Host& host, FileHandle file);
  // Closes the file (when attached) and detaches.
  void close();
  // Reads one line, its "\n" included, into out, taking at most limit - 1
  // characters, and terminates it. Answers the number of characters taken:
  // 0, with out empty, when none is left before the end of the data.
  std::size_t read_line(char* out, std::size_t limit);

 private:
  bool fill();
  int next_byte();  // -1 at the end of the data
  int peek_byte();

  static constexpr std::size_t buffer_size = 16 * 1024;
  Host* host_ = nullptr;
  FileHandle file_ = no_file;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  char buffer_[buffer_size];
};

}  // namespace zentu
