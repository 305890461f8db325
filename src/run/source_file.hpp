// A source file of the run (a drop file, a configuration, a standings file),
// opened by bare name in the current directory and read as DOS text.
#pragma once

#include <optional>

#include "platform/host.hpp"
#include "run/file_places.hpp"
#include "run/host_file.hpp"
#include "text/dos_text_reader.hpp"

namespace zentu {

class SourceFile {
 public:
  explicit SourceFile(Host& host) : host_(host) {}
  ~SourceFile() { close(); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Finds name case-blind and opens it; false when it is not there or
  // cannot be opened (error says why).
  bool open(const char* name) {
    if (!place_to_read(host_, name, place_)) {
      error = {HostError::missing, 0};
      return false;
    }
    return open_at(place_);
  }
  // As open, for a file that decides what the run writes where: refused
  // (error untrusted) when the host would not trust it as a program, that
  // is when another account could change it or put another in its place.
  bool open_trusted(const char* name) {
    if (!place_to_read(host_, name, place_)) {
      error = {HostError::missing, 0};
      return false;
    }
    if (const HostError why = host_.trusted_program(place_); why.kind == HostError::untrusted) {
      close();
      error = why;
      return false;
    }
    return open_at(place_);
  }
  // Opens the file at a place the host resolved.
  bool open_at(const Place& place) {
    close();
    if (&place != &place_) place_ = place;
    const Opened o = host_.open_read(place_);
    error = o.error;
    if (o.file == no_file) return false;
    file_ = o.file;
    source_.emplace(host_, file_);
    reader.attach(*source_);
    return true;
  }
  // Closes the file; reads then find the end of the data.
  void close() {
    reader.detach();
    source_.reset();
    if (file_ != no_file) host_.close(file_);
    file_ = no_file;
  }
  const Place& place() const { return place_; }
  // The open file, for readers of their own (HostFileAt); no_file when closed.
  FileHandle file() const { return file_; }

  TextReader reader;
  HostError error;

 private:
  Host& host_;
  Place place_;
  FileHandle file_ = no_file;
  std::optional<HostFileSource> source_;
};

}  // namespace zentu
