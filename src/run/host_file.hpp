// A host file as the byte source or sink of the DOS text codec.
#pragma once

#include <cstdint>

#include "platform/host.hpp"
#include "text/byte_stream.hpp"

namespace zentu {

class HostFileSource final : public ByteSource {
 public:
  HostFileSource(Host& host, FileHandle file) : host_(&host), file_(file) {}
  long read(char* buf, std::size_t size) override { return host_->read(file_, buf, size); }

 private:
  Host* host_;
  FileHandle file_;
};

// A host file read from its start by offset (read_at), so that several
// readers each go through the file at their own pace; a read error ends it.
class HostFileAt final : public ByteSource {
 public:
  HostFileAt(Host& host, FileHandle file) : host_(&host), file_(file) {}
  long read(char* buf, std::size_t size) override {
    const long n = host_->read_at(file_, offset_, buf, size);
    if (n > 0) offset_ += static_cast<std::uint64_t>(n);
    return n;
  }

 private:
  Host* host_;
  FileHandle file_;
  std::uint64_t offset_ = 0;
};

class HostFileSink final : public ByteSink {
 public:
  HostFileSink(Host& host, FileHandle file) : host_(&host), file_(file) {}
  bool write(const char* buf, std::size_t size) override {
    error = host_->write(file_, buf, size);
    if (error.failed()) return false;
    written += size;
    return true;
  }
  std::size_t written = 0;  // bytes written so far
  HostError error;          // why the last write failed

 private:
  Host* host_;
  FileHandle file_;
};

}  // namespace zentu
