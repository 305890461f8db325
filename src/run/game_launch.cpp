// The game's command line and its start.
#include "run/game_launch.hpp"

#include <cstring>

#include "run/file_places.hpp"

namespace zentu {

std::size_t build_command_tail(const LaunchArgs& args, CommandTail& tail) {
  const char* const values[] = {args.option, args.baud, args.port, args.time,
                                args.first,  args.last, args.extra};
  std::size_t n = 0;
  for (const char* v : values) {
    const std::size_t len = std::strlen(v);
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
  LaunchReport report = launch_game_as(host, args, runner, LaunchMode::check, nullptr);
  if (report.result == LaunchReport::tail_too_long) {
    // The candidates all the same, as they would be with a tail that fits.
    HostDirectory here;
    if (host.find_directory("", here))
      report = launch_program(host, args.path, "", here, runner, LaunchMode::check);
    report.tail_fits = false;
  }
  // Behind a link the run does not follow nothing is told, not even what
  // is missing there.
  if (const HostError behind = refused_link_here(host); behind.failed())
    for (std::size_t i = 0; i < report.looked_count; ++i)
      if (report.looked[i].why.kind == HostError::missing) report.looked[i].why = behind;
  return report;
}

}  // namespace zentu
