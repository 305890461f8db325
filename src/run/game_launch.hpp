// Starting the game with the caller's data as its command line.
#pragma once

#include <cstddef>

namespace zentu {

struct LaunchArgs;
struct RunState;

inline constexpr std::size_t command_tail_limit = 125;

// " option baud port time first last extra": each value after the path
// preceded by one blank. Answers false (tail empty) when it would be longer
// than the limit; tail needs command_tail_limit + 1 bytes.
bool build_command_tail(const LaunchArgs& args, char* tail);
// Starts the game by its path from the current directory and waits; the
// outcome is not looked at.
void launch_game(RunState& run);

}  // namespace zentu
