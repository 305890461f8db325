// For tests: what a terminal shows for a template line. ESC [ params letter
// shows nothing, except ESC [ n C, which skips n columns (shown here as n
// blanks); every other byte is one column. A sequence that does not end in a
// letter is a test failure.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zentu {

inline std::string render(std::string_view line) {
  std::string shown;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '\x1b') {
      shown += line[i++];
      continue;
    }
    if (i + 1 >= line.size() || line[i + 1] != '[') {
      ADD_FAILURE() << "escape without [ at byte " << i;
      return shown;
    }
    std::size_t end = i + 2;
    while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == ';')) ++end;
    if (end >= line.size() ||
        !((line[end] >= 'A' && line[end] <= 'Z') || (line[end] >= 'a' && line[end] <= 'z'))) {
      ADD_FAILURE() << "unfinished escape sequence at byte " << i;
      return shown;
    }
    if (line[end] == 'C')
      shown.append(std::stoul(std::string(line.substr(i + 2, end - i - 2))), ' ');
    i = end + 1;
  }
  return shown;
}

// The screen column at which byte column of line is shown.
inline std::size_t screen_column(std::string_view line, std::size_t column) {
  return render(line.substr(0, column)).size();
}

// The number of blanks in line from column on.
inline std::size_t blank_run(std::string_view line, std::size_t column) {
  std::size_t n = 0;
  while (column + n < line.size() && line[column + n] == ' ') ++n;
  return n;
}

// The lines of DOS text, each without its CR LF.
inline std::vector<std::string> dos_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

}  // namespace zentu
