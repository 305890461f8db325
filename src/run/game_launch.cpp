// The game's command line and its start.
#include "run/game_launch.hpp"

#include <cstring>

namespace zentu {

// Joins the caller's seven values into one tail and hands it to launch_program with the current
// directory and the runner setting. A start and a check share that path and differ only in mode
// and watch, so both work from the same tail.
std::size_t build_command_tail(const LaunchArgs& args, CommandTail& tail) {
  const char* const values[] = {args.option, args.baud, args.port, args.time,
                                args.first,  args.last, args.extra};
  std::size_t n = 0;
  for (const char* v : values) {
    const std::size_t len = std::strlen(v);
    // An empty value still gets its blank, which keeps the count of blanks at seven.
    tail[n++] = ' ';
    std::memcpy(tail + n, v, len);
    n += len;
  }
  tail[n] = '\0';
  return n;
}

namespace {

LaunchReport launch_game_as(Host& host, const LaunchArgs& args, const RunnerSetting& runner,
                            LaunchMode mode, LaunchWatch* watch) {
  CommandTail tail;
  const std::size_t length = build_command_tail(args, tail);
  HostDirectory here;
  if (!host.find_directory("", here)) {
    LaunchReport report;
    report.result = LaunchReport::no_directory;
    return report;
  }
  // A copy, since the caller's setting is const; a refused handle travels as an empty socket plus
  // the flag.
  RunnerSetting with_socket = runner;
  with_socket.socket = args.socket_refused ? "" : args.socket;
  with_socket.socket_refused = args.socket_refused;
  return launch_program(host, args.path, std::string_view(tail, length), here, with_socket, mode,
                        watch);
}

}  // namespace

LaunchReport launch_game(Host& host, const LaunchArgs& args, const RunnerSetting& runner,
                         LaunchWatch* watch) {
  return launch_game_as(host, args, runner, LaunchMode::start, watch);
}

LaunchReport check_game_launch(Host& host, const LaunchArgs& args, const RunnerSetting& runner) {
  return launch_game_as(host, args, runner, LaunchMode::check, nullptr);
}

}  // namespace zentu
