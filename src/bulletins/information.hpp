// The information bulletin: the game's settings written into 17 body lines
// of each version, between the frame's header and footer.
#pragma once

namespace zentu {

struct RunState;

inline constexpr int information_line_count = 17;

struct InformationBody {
  InformationBody();
  char ansi[information_line_count][128];
  char plain[information_line_count][80];
};

void fill_information_ansi(RunState& run);
void fill_information_plain(RunState& run);
void write_information_ansi(RunState& run);
void write_information_plain(RunState& run);

}  // namespace zentu
