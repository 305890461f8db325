// Reading a directory's entries through a buffer of fixed size: no
// allocation, and on Linux no system call beyond the reads themselves.
#pragma once

#include <cstddef>

namespace zentu {

class DirectoryReader {
 public:
  static constexpr std::size_t buffer_size = 8192;
  // What an entry is, as far as the directory itself tells.
  enum class Type : unsigned char { directory, file, link, other, unknown };
  struct Entry {
    const char* name;
    Type type;
  };
  // directory: a descriptor open for reading on a directory; it stays the
  // caller's, and its position moves on.
  explicit DirectoryReader(int directory);
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // The next entry ("." and ".." are skipped); false at the end, or when
  // the directory could not be read (failed()).
  bool next(Entry* out);
  bool failed() const { return failed_; }

 private:
  int fd_;
  void* stream_ = nullptr;  // where the host has no getdents64: a DIR of a copy of fd_
  std::size_t size_ = 0;    // bytes in buf_
  std::size_t at_ = 0;      // the next entry's offset in buf_
  bool done_ = false;
  bool failed_ = false;
  alignas(8) char buf_[buffer_size];
};

// A descriptor for reading the directory at path (relative to the directory
// at, or AT_FDCWD), or -1.
int open_for_listing(int at, const char* path);

}  // namespace zentu
