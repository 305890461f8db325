// DOS text-mode output over a byte sink, buffered in large blocks: every
// "\n" goes out as CR LF, every other byte unchanged.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/byte_stream.hpp"

namespace zentu {

// Bytes gathered before they go to the sink in one write.
inline constexpr std::size_t text_writer_buffer_size = 64 * 1024;

class TextWriter {
 public:
  void attach(ByteSink& sink);
  bool is_open() const { return sink_ != nullptr; }
  void put(std::string_view text);
  void put(const char* text) { put(std::string_view(text)); }
  // Room for size bytes of output, made in the buffer itself; the caller
  // fills them as they go to the sink (no conversion) and counts them with
  // commit. Null when not open, after a failed write, or when size is
  // beyond the buffer.
  char* reserve(std::size_t size) {
    if (sink_ != nullptr && !failed_ && size <= text_writer_buffer_size - used_)
      return buffer_ + used_;
    return reserve_after_flush(size);
  }
  void commit(std::size_t size) { used_ += size; }
  // Bytes as they stand, line ends too (a web file has no DOS line ends).
  void put_bytes(std::string_view bytes);
  // Writes out what is buffered; false when any write so far failed. After
  // a failed write, put and reserve take nothing more.
  bool flush();
  bool failed() const { return failed_; }
  // Forgets the sink, dropping what is buffered (its owner closes it).
  void detach();

 private:
  char* reserve_after_flush(std::size_t size);

  ByteSink* sink_ = nullptr;
  std::size_t used_ = 0;
  bool failed_ = false;
  char buffer_[text_writer_buffer_size];
};

}  // namespace zentu
