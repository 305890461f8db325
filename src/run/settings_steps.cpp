// Reading the two configuration files of the game's directory.
#include "run/file_places.hpp"
#include "run/source_file.hpp"
#include "run/steps.hpp"

namespace zentu {

Stop read_interface_config(Host& host, InterfaceConfig& config, SourceReport& report) {
  SourceFile file(host);
  // It names every file the run writes and the text appended: trusted as
  // the game's program is, or not obeyed.
  const bool opened = file.open_trusted("zentu.cfg");
  report.opened = opened;
  // Any error kind but missing means an entry of the name is there, so a file refused as untrusted
  // gives found true with opened false.
  report.found = opened || file.error.kind != HostError::missing;
  report.place = file.place();
  report.error = file.error;
  if (!opened) return Stop::quiet;
  config = read_interface_lines(file.reader);
  return Stop::none;
}

void resolve_source(Host& host, const char* name, ResolveMode mode, SourceReport& report) {
  // Cleared first, so a report used for an earlier source carries nothing over. In a run opened
  // stays false even when found is true, because the opening is left to the caller.
  report = SourceReport{};
  if (mode == ResolveMode::check) {
    // Nothing behind a link that the run does not follow is told.
    if (const HostError why = refused_link_here(host); why.failed()) {
      report.behind_refused_link = true;
      report.error = why;
      return;
    }
  }
  report.found = place_to_read(host, name, report.place);
  if (!report.found) report.error = {HostError::missing, 0};
  if (!report.found || mode == ResolveMode::run) return;
  const Opened o = host.open_read(report.place);
  report.error = o.error;
  if (o.file == no_file) return;
  host.close(o.file);
  report.opened = true;
  report.freshness = is_fresh(host, report.place);
}

bool resolve_source_step(Host& host, Location& location, const char* game_path, const char* name,
                         ResolveMode mode, SourceReport& report) {
  // The directory is entered before the resolve, because the name is looked up in the current
  // directory.
  if (source_enters_game_directory(name) && !enter_location(host, location, game_path))
    return false;
  resolve_source(host, name, mode, report);
  return true;
}

Freshness import_game_settings(Host& host, Location& location, const char* game_path,
                               GameSettings& settings, OutputReport* unopened) {
  SourceReport found;
  if (!resolve_source_step(host, location, game_path, "kdv.cfg", ResolveMode::run, found))
    return {};
  SourceFile file(host);
  // The file was not tried, so the resolve's error is handed on; without it the test below would
  // not see missing and would report an absent kdv.cfg as unopened.
  if (!found.found) file.error = found.error;
  if (!found.found || !file.open_at(found.place)) {
    if (unopened != nullptr && file.error.kind != HostError::missing) {
      unopened->place = file.place();
      unopened->error = file.error;
    }
    return {};
  }
  settings = read_game_settings(file.reader);
  // close() keeps the place, so the freshness can still be taken by it once the handle is given
  // back.
  file.close();
  return is_fresh(host, file.place());
}

}  // namespace zentu
