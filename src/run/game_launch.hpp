// Starting the game with the caller's data as its command line.
#pragma once

#include <cstddef>

#include "config/launch_args.hpp"
#include "platform/host.hpp"
#include "run/dos_launch.hpp"
#include "text/field_limits.hpp"

namespace zentu {

// Seven values, each after a blank: the longest tail the fields can make.
inline constexpr std::size_t full_tail_chars = 7 + option_chars + baud_chars + port_chars +
                                               time_chars + first_chars + last_chars + extra_chars;
using CommandTail = FieldText<full_tail_chars>;

// " option baud port time first last extra": each value after the path
// preceded by one blank. Answers its length.
std::size_t build_command_tail(const LaunchArgs& args, CommandTail& tail);
// Starts the game by its path, from and in the current directory, with the
// command tail, and waits; a DOS game through the runner (runner_setting_of,
// taken before the run enters any drive). The run goes on whatever the report
// says. watch, when given, is told the moment the game (or its runner) runs.
LaunchReport launch_game(Host& host, const LaunchArgs& args, const RunnerSetting& runner,
                         LaunchWatch* watch = nullptr);
// The same launch as a check: what would be started, nothing started. A
// tail too long still has its candidates looked at (tail_fits false); a
// candidate missing behind a link the run does not follow is told as that
// link's refusal.
LaunchReport check_game_launch(Host& host, const LaunchArgs& args, const RunnerSetting& runner);

}  // namespace zentu
