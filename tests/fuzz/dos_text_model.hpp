// Reference model of DOS text-mode line reads, on std::string, for checking
// what a reader took from its fuzz input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zentu::fuzz {

class DosTextModel {
 public:
  // The data ends at the first Ctrl-Z; every CR LF pair is one "\n".
  explicit DosTextModel(std::string_view bytes) {
    const std::size_t ctrl_z = bytes.find('\x1a');
    if (ctrl_z != std::string_view::npos) bytes = bytes.substr(0, ctrl_z);
    data_.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        data_.push_back('\n');
        ++i;
      } else {
        data_.push_back(bytes[i]);
      }
    }
  }

  // One read of at most limit - 1 characters, its "\n" included; false, with
  // line empty, when nothing is left.
  bool read(std::size_t limit, std::string& line) {
    line.clear();
    while (line.size() + 1 < limit && at_ < data_.size()) {
      const char c = data_[at_++];
      line.push_back(c);
      if (c == '\n') break;
    }
    return !line.empty();
  }

 private:
  std::string data_;
  std::size_t at_ = 0;
};

// Reference model of the drop file's reads: every read one whole line, cut
// to at most limit - 1 characters (its "\n" counted when it fits), the rest
// of the line skipped; a Ctrl-Z ends the data only as a line's first byte.
class DropLineModel {
 public:
  explicit DropLineModel(std::string_view bytes) : data_(bytes) {}

  bool read(std::size_t limit, std::string& line) {
    line.clear();
    if (at_ >= data_.size() || data_[at_] == '\x1a') {
      at_ = data_.size();
      return false;
    }
    std::string whole;
    while (at_ < data_.size()) {
      const char c = data_[at_++];
      if (c == '\n' || (c == '\r' && at_ < data_.size() && data_[at_] == '\n')) {
        if (c == '\r') ++at_;
        whole.push_back('\n');
        break;
      }
      whole.push_back(c);
    }
    line = whole.substr(0, limit - 1);
    return true;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

// A line as zero-terminated string routines see it: up to its first zero byte.
inline std::string c_text(const std::string& s) { return s.substr(0, s.find('\0')); }

// Text before the first stop character, or all of it.
inline std::string before(const std::string& s, char stop) { return s.substr(0, s.find(stop)); }

// At most n characters.
inline std::string cut(const std::string& s, std::size_t n) { return s.substr(0, n); }

}  // namespace zentu::fuzz
