// Reading standings records.
#include "config/standings_file.hpp"

namespace zentu {

bool read_standings_record(TextReader& in, StandingsRecord& r) {
  // Each line as text: its line end cut off (a read line holds one only at
  // its end) and its length up to a NUL byte read from the file.
  if (in.read_line(r.points, sizeof r.points) == 0) return false;
  r.points_length = in.text_length();
  if (in.read_line(r.name, sizeof r.name) == 0) return false;
  r.name_length = in.text_length();
  return true;
}

}  // namespace zentu
