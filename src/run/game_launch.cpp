// The game's command line and its start.
#include "run/game_launch.hpp"

#include <cstring>

#include "run/run_state.hpp"

namespace zentu {

bool build_command_tail(const LaunchArgs& args, char* tail) {
  const char* const values[] = {args.option, args.baud,
                                args.port,   args.time,
                                args.first,  args.last,
                                args.extra};
  std::size_t n = 0;
  for (const char* v : values) {
    std::size_t len = std::strlen(v);
    if (n + 1 + len > command_tail_limit) {
      tail[0] = '\0';
      return false;
    }
    tail[n++] = ' ';
    std::memcpy(tail + n, v, len);
    n += len;
  }
  tail[n] = '\0';
  return true;
}

void launch_game(RunState& run) {
  char tail[command_tail_limit + 1];
  if (!build_command_tail(run.args, tail)) return;
  run.host.start_and_wait(run.args.path, tail);
}

}  // namespace zentu
