// In-memory byte source and sink for tests of the code that reads and
// writes DOS text: no host, no file.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "text/byte_stream.hpp"

namespace zentu {

// Gives bytes in reads of at most chunk bytes each (0: as many as asked).
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::size_t chunk = 0)
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  long read(char* buf, std::size_t size) override {
    if (fail_) return -1;
    std::size_t n = bytes_.size() - at_;
    if (n > size) n = size;
    if (chunk_ && n > chunk_) n = chunk_;
    std::memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    sizes.push_back(n);
    return static_cast<long>(n);
  }
  void fail_from_now() { fail_ = true; }
  std::vector<std::size_t> sizes;  // of every read, in order

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t at_ = 0;
  bool fail_ = false;
};

class StringSink final : public ByteSink {
 public:
  bool write(const char* buf, std::size_t size) override {
    if (fail) {
      ++failed_writes;
      return false;
    }
    bytes.append(buf, size);
    writes.push_back(size);
    return true;
  }
  std::string bytes;
  std::vector<std::size_t> writes;  // sizes of every write, in order
  bool fail = false;
  std::size_t failed_writes = 0;  // writes refused while fail was set
};

}  // namespace zentu
