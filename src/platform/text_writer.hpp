// DOS text-mode output over a host file, buffered in large blocks: every
// "\n" goes out as CR LF, every other byte unchanged.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/host.hpp"

namespace zentu {

class TextWriter {
 public:
  void attach(Host& host, FileHandle file);
  bool is_open() const { return file_ != no_file; }
  FileHandle file() const { return file_; }
  void put(std::string_view text);
  void put(const char* text) { put(std::string_view(text)); }
  // Room for size bytes of output, made in the buffer itself; the caller
  // fills them as they go to the file (no conversion) and counts them with
  // commit. Null when not open or size is beyond the buffer.
  char* reserve(std::size_t size);
  void commit(std::size_t size) { used_ += size; }
  // Writes out what is buffered; false when any write so far failed.
  bool flush();
  bool failed() const { return failed_; }
  // Forgets the file without closing it (its owner closes it).
  void detach();

 private:

  static constexpr std::size_t buffer_size = 64 * 1024;
  Host* host_ = nullptr;
  FileHandle file_ = no_file;
  std::size_t used_ = 0;
  bool failed_ = false;
  char buffer_[buffer_size];
};

}  // namespace zentu
