// DOS text-mode buffered output.
#include "text/dos_text_writer.hpp"

#include <cstring>

namespace zentu {

void TextWriter::attach(ByteSink& sink) {
  sink_ = &sink;
  used_ = 0;
  failed_ = false;
}

void TextWriter::detach() {
  sink_ = nullptr;
  used_ = 0;
}

bool TextWriter::flush() {
  if (sink_ == nullptr) return !failed_;
  if (used_ > 0 && !failed_ && !sink_->write(buffer_, used_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

char* TextWriter::reserve_after_flush(std::size_t size) {
  // After a failed write nothing more is made: a full disk ends the work
  // on this file instead of filling the buffer again and again.
  if (sink_ == nullptr || failed_ || size > text_writer_buffer_size) return nullptr;
  flush();
  return buffer_ + used_;
}

void TextWriter::put_bytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n =
        bytes.size() < text_writer_buffer_size ? bytes.size() : text_writer_buffer_size;
    char* at = reserve(n);
    if (at == nullptr) return;
    std::memcpy(at, bytes.data(), n);
    commit(n);
    bytes.remove_prefix(n);
  }
}

void TextWriter::put(std::string_view text) {
  if (sink_ == nullptr || failed_) return;
  while (!text.empty()) {
    // Copy the run up to the next line end in one piece.
    std::size_t run = text.find('\n');
    std::size_t plain = run == std::string_view::npos ? text.size() : run;
    while (plain > 0) {
      if (used_ == text_writer_buffer_size) flush();
      std::size_t room = text_writer_buffer_size - used_;
      std::size_t n = plain < room ? plain : room;
      std::memcpy(buffer_ + used_, text.data(), n);
      used_ += n;
      text.remove_prefix(n);
      plain -= n;
    }
    if (run == std::string_view::npos) return;
    if (text_writer_buffer_size - used_ < 2) flush();
    buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
    text.remove_prefix(1);
  }
}

}  // namespace zentu
