// Everything one run holds: the records filled once and read afterwards, the
// writable template lines, and the streams of the open files.
#pragma once

#include <string_view>

#include "bulletins/frame.hpp"
#include "bulletins/information.hpp"
#include "config/game_settings.hpp"
#include "config/interface_config.hpp"
#include "platform/host.hpp"
#include "platform/text_reader.hpp"
#include "run/launch_args.hpp"
#include "run/location.hpp"

namespace zentu {

struct RunState {
  explicit RunState(Host& h) : host(h) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  Host& host;
  LaunchArgs args;
  Location location;
  InterfaceConfig config;
  GameSettings settings;
  Frame frame;
  InformationBody information;
  TextReader reader;
};

// Standard output; its errors are dropped by the host.
inline void write_console(RunState& run, std::string_view text) {
  run.host.write_console(text.data(), text.size());
}

}  // namespace zentu
