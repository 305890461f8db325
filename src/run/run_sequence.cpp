// The run sequence.
#include "run/run_sequence.hpp"

#include "run/game_launch.hpp"
#include "run/steps.hpp"
#include "run/usage_text.hpp"

namespace zentu {
namespace {

void say(Host& host, std::string_view text) { host.write_console(text.data(), text.size()); }

// Everything between saving the location and the end.
Stop run_steps(Host& host, Location& location, const LaunchArgs& args) {
  if (!enter_location(host, location, args.path)) return Stop::bad_path;
  launch_game(host, args);

  InterfaceConfig config;
  if (Stop stop = read_interface_config(host, config); stop != Stop::none) return stop;
  UpdatedStamp stamp;
  GameSettings settings;
  const Freshness settings_fresh = import_game_settings(host, settings);
  if (settings_fresh.fresh) {
    stamp_updated(host, settings_fresh, stamp);
    if (Stop stop = write_information_ansi(host, location, config, settings, stamp);
        stop != Stop::none)
      return stop;
    if (Stop stop = write_information_plain(host, location, config, settings, stamp);
        stop != Stop::none)
      return stop;
  }
  if (Stop stop = write_standings(host, location, args.path, config, settings.promotion_step,
                                  stamp, "winners.kdv", config.ranks_ansi_path,
                                  config.ranks_plain_path, kind_ranks);
      stop != Stop::none)
    return stop;
  if (Stop stop = write_standings(host, location, args.path, config, settings.promotion_step,
                                  stamp, "winners.top", config.fame_ansi_path,
                                  config.fame_plain_path, kind_hall_of_fame);
      stop != Stop::none)
    return stop;
  return write_closing_note(host, location, config);
}

}  // namespace

int run_zentu(Host& host, int argc, const char* const* argv) {
  say(host, banner_line);
  say(host, banner_notice);
  say(host, "\n\n");
  LaunchArgs args;
  if (Stop stop = take_caller_data(host, argc, argv, args); stop != Stop::none)
    return end_run(host, nullptr, stop);
  if (host.drive_map_problem() != nullptr) return end_run(host, nullptr, Stop::drive_map);
  Location location;
  if (!save_location(host, location)) return end_run(host, nullptr, Stop::no_directory);
  return end_run(host, &location, run_steps(host, location, args));
}

}  // namespace zentu
