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
bool read_standings_record(TextReader& in, StandingsRecord& record);

}  // namespace zentu
