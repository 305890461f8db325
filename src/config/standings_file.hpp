// The game's standings files ("winners.kdv", "winners.top"): records of a
// points line and a name line.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/dos_text_reader.hpp"
#include "text/field_limits.hpp"

namespace zentu {

struct StandingsRecord {
  char points[points_read_chars + 1] = {};
  std::size_t points_length = 0;
  char name[name_read_chars + 1] = {};
  std::size_t name_length = 0;
  std::string_view points_text() const { return {points, points_length}; }
  std::string_view name_text() const { return {name, name_length}; }
};

// The next record: a read of points_read_chars, then one of name_read_chars,
// each without its line end and up to a NUL byte read from the file. False
// at the end of the data; a points line without its name is no record.
// Inline: it runs for every record.
inline bool read_standings_record(TextReader& in, StandingsRecord& record) {
  // Each line as text: its line end cut off (a read line holds one only at
  // its end) and its length up to a NUL byte read from the file.
  if (in.read_line(record.points, sizeof record.points) == 0) return false;
  record.points_length = in.text_length();
  if (in.read_line(record.name, sizeof record.name) == 0) return false;
  record.name_length = in.text_length();
  return true;
}

}  // namespace zentu
