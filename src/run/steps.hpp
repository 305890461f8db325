// The steps of a run, in the order run_zentu takes them. Each takes what it
// needs and returns how the run goes on; what spans steps (the location, the
// Updated stamp) is handed down by the run.
#pragma once

#include "bulletins/frame.hpp"
#include "config/game_settings.hpp"
#include "config/interface_config.hpp"
#include "config/launch_args.hpp"
#include "platform/host.hpp"
#include "run/freshness.hpp"
#include "run/location.hpp"
#include "run/run_end.hpp"

namespace zentu {

// The caller's data in the form the argument count selects: the command
// line with 5 arguments or more, else "door.sys" in the current directory.
Stop take_caller_data(Host& host, int argc, const char* const* argv, LaunchArgs& args);

// "zentu.cfg" from the current directory; Stop::quiet when it cannot be opened.
Stop read_interface_config(Host& host, InterfaceConfig& config);

// "kdv.cfg" from the current directory into settings (left empty when it
// cannot be opened), and whether it is fresh.
Freshness import_game_settings(Host& host, GameSettings& settings);

// The information bulletin of each version, at its configured path.
Stop write_information_ansi(Host& host, Location& location, const InterfaceConfig& config,
                            const GameSettings& settings, const UpdatedStamp& stamp);
Stop write_information_plain(Host& host, Location& location, const InterfaceConfig& config,
                             const GameSettings& settings, const UpdatedStamp& stamp);

// One standings file of the game's directory (game_path's location) into
// its two bulletins, when it is fresh; the stamp then takes the test's time.
Stop write_standings(Host& host, Location& location, const char* game_path,
                     const InterfaceConfig& config, const char* promotion_step,
                     UpdatedStamp& stamp, const char* standings_name, const char* ansi_path,
                     const char* plain_path, BulletinKind kind);

// The configured note line appended to the configured note file.
Stop write_closing_note(Host& host, Location& location, const InterfaceConfig& config);

// What a frame shows, from the configuration and the stamp.
inline FrameValues frame_values(const InterfaceConfig& config, const UpdatedStamp& stamp) {
  return {config.system_name, config.sysop_name, config.bulletin_start_text,
          config.bulletin_end_text, stamp.text};
}

}  // namespace zentu
