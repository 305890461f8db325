// Reading the two configuration files of the game's directory.
#include "run/source_file.hpp"
#include "run/steps.hpp"

namespace zentu {

Stop read_interface_config(Host& host, InterfaceConfig& config, SourceReport& report) {
  SourceFile file(host);
  // It names every file the run writes and the text appended: trusted as
  // the game's program is, or not obeyed.
  const bool opened = file.open_trusted("zentu.cfg");
  report.opened = opened;
  report.found = opened || file.error.kind != HostError::missing;
  report.place = file.place();
  report.error = file.error;
  if (!opened) return Stop::quiet;
  config = read_interface_lines(file.reader);
  return Stop::none;
}

Freshness import_game_settings(Host& host, GameSettings& settings, OutputReport* unopened) {
  SourceFile file(host);
  if (!file.open("kdv.cfg")) {
    if (unopened != nullptr && file.error.kind != HostError::missing) {
      unopened->place = file.place();
      unopened->error = file.error;
    }
    return {};
  }
  settings = read_game_settings(file.reader);
  file.close();
  return is_fresh(host, file.place());
}

}  // namespace zentu
