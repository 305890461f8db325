// The steps of a run, in the order run_zentu takes them. Each takes what it
// needs and returns how the run goes on; what spans steps (the location, the
// Updated stamp) is handed down by the run.
#pragma once

#include "bulletins/frame.hpp"
#include "config/drop_file_fields.hpp"
#include "config/game_settings.hpp"
#include "config/interface_config.hpp"
#include "config/launch_args.hpp"
#include "config/options.hpp"
#include "config/standings_file.hpp"
#include "platform/host.hpp"
#include "run/freshness.hpp"
#include "run/location.hpp"
#include "run/outputs.hpp"
#include "run/resolve_mode.hpp"
#include "run/stop.hpp"

namespace zentu {

// How the caller's data was taken, for the log and the set-up report.
struct CallerReport {
  enum Form : unsigned char { no_form, command_line, drop_file };
  Form form = no_form;
  int arguments = 0;               // the positional arguments
  bool drop_file_ignored = false;  // --drop-file given in the command-line form
  // The drop file: where it was looked for (or named), the file read and
  // its kind, whether a DOOR32.SYS was there too, and its values as read.
  const char* named = nullptr;  // the --drop-file path, as given
  bool looked_in_directory = false;
  HostDirectory directory;
  Place file;
  bool file_found = false;  // a named file, or one found in the directory
  // Why the drop file at file is there but cannot be opened (a refused
  // link, a hard link, the host out of descriptors ...); none when it
  // opened or is missing.
  HostError open_error;
  DropFileKind kind = DropFileKind::none;
  bool both_present = false;
  DropFileKind also = DropFileKind::none;  // when both_present: the other kind found
  DropFields fields;
  // Why the host refused the DOOR32.SYS socket (LaunchArgs::socket_refused).
  HostError socket_error;
  // Why a usage text is shown.
  enum Usage : unsigned char { no_usage, no_drop_file, drop_file_unopened, too_few_arguments };
  Usage usage = no_usage;
  // A check whose drop file was not opened while the game's path is given
  // (some BBS packages delete the file after each run): the rest is checked
  // with the path and the option of the command line, every caller value
  // empty, as the args taken hold them.
  bool checked_without_drop_file = false;
};

// The caller's data in the form the count of positional arguments selects:
// the command line with 5 or more, else the drop file (DOOR.SYS, then
// DOOR32.SYS) in the current directory or the one options.drop_file names,
// or the file it names. A check goes on without a drop file that was not
// opened (report.checked_without_drop_file).
Stop take_caller_data(Host& host, const Options& options, int argc, const char* const* argv,
                      LaunchArgs& args, CallerReport& report, ResolveMode mode = ResolveMode::run);

// How a source file was opened (found, in a check).
struct SourceReport {
  bool opened = false;
  bool found = false;  // an entry of the name is there
  Place place;
  HostError error;
  // A check: the current directory is reached through a link the run does
  // not follow (error says why; nothing behind it is told), and the
  // source's freshness.
  bool behind_refused_link = false;
  Freshness freshness;
};

// The resolve half of reading a source of the current directory: its
// entry found case-blind (report.found, report.place); in a check also
// opened for reading and closed as the run would open it (report.opened,
// report.error) and its freshness taken. The act half opens report.place.
void resolve_source(Host& host, const char* name, ResolveMode mode, SourceReport& report);
// The resolve half of a source's step, as every step that reads a source
// of output_rows takes it: the game's directory (game_path's) entered again
// when the outputs of an earlier source have been made
// (source_enters_game_directory), then the source resolved there. False,
// report untouched, when the directory cannot be entered.
bool resolve_source_step(Host& host, Location& location, const char* game_path, const char* name,
                         ResolveMode mode, SourceReport& report);

// "zentu.cfg" from the current directory; Stop::quiet when it cannot be opened.
Stop read_interface_config(Host& host, InterfaceConfig& config, SourceReport& report);

// "kdv.cfg" from the game's directory into settings (left empty when it
// cannot be opened), and whether it is fresh.
struct OutputReport;
// A kdv.cfg that is there but cannot be opened leaves its place and the
// host's reason in unopened (when given).
Freshness import_game_settings(Host& host, Location& location, const char* game_path,
                               GameSettings& settings, OutputReport* unopened = nullptr);

// What became of one output (a bulletin or the note), for the log.
struct OutputReport {
  enum What : unsigned char {
    not_reached,     // the run stopped before it
    written,         // place, bytes
    not_fresh,       // age: its source's
    source_missing,  // or there but not opened: place, error
    switched_off,
    failed,        // place, error
    no_directory,  // its path's directory cannot be entered (trouble)
  };
  What what = not_reached;
  Place place;
  EnterTrouble trouble;
  // failed: the open was refused because the directory (trouble.tried)
  // may not be written.
  bool directory_unwritable = false;
  std::size_t bytes = 0;
  Seconds age = 0;
  HostError error;
  // A standings bulletin: where its listing was cut (both of the source's
  // bulletins tell it; the log says it once).
  ListingCut cut = ListingCut::none;
  std::uint32_t cut_record = 0;
};

// Whether what became of an output is a failure of the run: not opened,
// not written or not put in place.
inline bool output_failed(const OutputReport& report) {
  switch (report.what) {
    case OutputReport::failed:
    case OutputReport::no_directory:
      return true;
    case OutputReport::not_reached:
    case OutputReport::written:
    case OutputReport::not_fresh:
    case OutputReport::source_missing:
    case OutputReport::switched_off:
      return false;
  }
  return true;
}

// The information bulletin of each version, at its configured path.
Stop write_information_ansi(Host& host, Location& location, const InterfaceConfig& config,
                            const GameSettings& settings, const UpdatedStamp& stamp,
                            OutputReport& report);
Stop write_information_plain(Host& host, Location& location, const InterfaceConfig& config,
                             const GameSettings& settings, const UpdatedStamp& stamp,
                             OutputReport& report);

struct WebOutputs;  // web_files.hpp
// One standings job's file of the game's directory (game_path's location)
// into its two bulletins, when it is fresh; the stamp then takes the test's
// time. Their reports are the job's two of reports; its web files go to web.
Stop write_standings(Host& host, Location& location, const char* game_path,
                     const InterfaceConfig& config, const char* promotion_step, UpdatedStamp& stamp,
                     const StandingsJob& job, OutputReport (&reports)[output_count],
                     WebOutputs& web);

// The configured note line appended to the configured note file.
Stop write_closing_note(Host& host, Location& location, const InterfaceConfig& config,
                        OutputReport& report);

// What a frame shows, from the configuration and the stamp.
inline FrameValues frame_values(const InterfaceConfig& config, const UpdatedStamp& stamp) {
  return {config.system_name, config.sysop_name, config.bulletin_start_text,
          config.bulletin_end_text, stamp.text};
}

}  // namespace zentu
