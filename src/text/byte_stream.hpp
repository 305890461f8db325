// The byte source and sink that the DOS text codec reads and writes: a host
// file, a buffer in a test, anything that moves bytes.
#pragma once

#include <cstddef>

namespace zentu {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes read into buf, at most size; 0 at the end, -1 on an error.
  virtual long read(char* buf, std::size_t size) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all size bytes or answers false.
  virtual bool write(const char* buf, std::size_t size) = 0;
};

}  // namespace zentu
