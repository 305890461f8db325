// Reading standings records.
#include "config/standings_file.hpp"

namespace zentu {
namespace {

// A line as read, as text: its line end cut off (a read line holds one only
// at its end) and its length up to a NUL byte read from the file.
std::size_t text_length(const char* line, std::size_t n) {
  if (n > 0 && line[n - 1] == '\n') --n;
  for (std::size_t i = 0; i < n; ++i)
    if (line[i] == '\0') return i;
  return n;
}

}  // namespace

bool read_standings_record(TextReader& in, StandingsRecord& r) {
  std::size_t points = in.read_line(r.points, sizeof r.points);
  if (points == 0) return false;
  std::size_t name = in.read_line(r.name, sizeof r.name);
  if (name == 0) return false;
  r.points_length = text_length(r.points, points);
  r.name_length = text_length(r.name, name);
  return true;
}

}  // namespace zentu
