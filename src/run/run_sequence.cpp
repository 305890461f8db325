// The run sequence.
#include "run/run_sequence.hpp"

#include "run/check_report.hpp"
#include "run/game_launch.hpp"
#include "run/run_end.hpp"
#include "run/run_events.hpp"
#include "run/steps.hpp"
#include "run/usage_text.hpp"
#include "run/web_files.hpp"
#include "text/log_line.hpp"

namespace zentu {
namespace {

void say(Host& host, std::string_view text) { host.write_console(text.data(), text.size()); }

// The array is indexed by the enumerator's value, so Output has to number its outputs from 0 and
// stay below output_count.
OutputReport& at(OutputReport (&reports)[output_count], Output o) {
  return reports[static_cast<int>(o)];
}

// The information bulletins' state when their source is not fresh.
void information_not_written(const InterfaceConfig& config, const Freshness& fresh,
                             const OutputReport& unopened, OutputReport (&reports)[output_count]) {
  const Output infos[] = {Output::info_ansi, Output::info_plain};
  OutputReport* rs[] = {&at(reports, infos[0]), &at(reports, infos[1])};
  for (int i = 0; i < 2; ++i) {
    // The path is asked before the source: a bulletin with a disabled path counts as switched_off
    // even when its source is missing or old. Otherwise a source that was found gives not_fresh,
    // and one that was not gives source_missing.
    rs[i]->what = is_disabled_path(output_path(config, infos[i])) ? OutputReport::switched_off
                  : fresh.found                                   ? OutputReport::not_fresh
                                                                  : OutputReport::source_missing;
    rs[i]->age = fresh.age;
    rs[i]->place = unopened.place;
    rs[i]->error = unopened.error;
  }
}

// The directory of each bulletin put in place is synced (the host syncs
// each once), so that the new names are on the disk; where that fails, its
// bulletins count as failed (each is then its old file or its new one after
// a power cut).
void sync_bulletin_directories(Host& host, OutputReport (&reports)[output_count]) {
  for (const OutputRow& row : output_rows) {
    OutputReport& r = at(reports, row.output);
    // An appended output takes no new name, and one that was not written put nothing in place, so
    // neither needs its directory synced here.
    if (output_appended(row.output) || r.what != OutputReport::written) continue;
    const HostError why = host.sync_directory(r.place);
    if (!why.failed()) continue;
    // The report is changed before run_steps counts failures, so the sync's failure reaches the
    // exit code. No Stop comes of it: the other directories are still synced and the note is still
    // written.
    r.what = OutputReport::failed;
    r.error = why;
  }
}

Stop write_bulletins(Host& host, Location& location, const LaunchArgs& args,
                     const InterfaceConfig& config, OutputReport (&reports)[output_count],
                     WebOutputs& web) {
  // Both outlive the information bulletins: the standings jobs get this stamp and the settings'
  // promotion step even when the settings were not fresh and stamp_updated was not called.
  UpdatedStamp stamp;
  GameSettings settings;
  OutputReport unopened;
  const Freshness settings_fresh =
      import_game_settings(host, location, args.path, settings, &unopened);
  if (settings_fresh.fresh) {
    stamp_updated(host, settings_fresh, stamp);
    // A Stop from a writer returns at once and leaves the later outputs undone. What was already
    // put in place is still synced, as write_outputs does that before it looks at the Stop.
    if (Stop stop = write_information_ansi(host, location, config, settings, stamp,
                                           at(reports, Output::info_ansi));
        stop != Stop::none)
      return stop;
    if (Stop stop = write_information_plain(host, location, config, settings, stamp,
                                            at(reports, Output::info_plain));
        stop != Stop::none)
      return stop;
    // No Stop comes back from the web files: their failures show only in web.reports, which
    // run_steps counts.
    write_information_web(host, config, settings, stamp, web);
  } else {
    information_not_written(config, settings_fresh, unopened, reports);
    if (web.on())
      for (int i = 0; i < 2; ++i) {
        web.reports[i].what =
            settings_fresh.found ? OutputReport::not_fresh : OutputReport::source_missing;
        web.reports[i].age = settings_fresh.age;
      }
  }
  // The jobs run whether or not the settings were fresh, so old settings do not hold back the
  // standings. A Stop in one job keeps the later jobs from running.
  for (const StandingsJob& job : standings_jobs)
    if (Stop stop = write_standings(host, location, args.path, config, settings.promotion_step,
                                    stamp, job, reports, web);
        stop != Stop::none)
      return stop;
  return Stop::none;
}

Stop write_outputs(Host& host, Location& location, const LaunchArgs& args,
                   const InterfaceConfig& config, OutputReport (&reports)[output_count],
                   WebOutputs& web) {
  // The bulletins put in place before a stop are synced as well.
  const Stop stop = write_bulletins(host, location, args, config, reports, web);
  sync_bulletin_directories(host, reports);
  sync_web_directories(host, web);
  if (stop != Stop::none) return stop;
  // The note comes last, after the directory syncs, and only when nothing stopped the run. A
  // bulletin that failed without a Stop does not hold it back.
  return write_closing_note(host, location, config, at(reports, Output::note));
}

// Everything between saving the location and the end.
Stop run_steps(Host& host, Location& location, const LaunchArgs& args, EventLog& log,
               RunFailures& failures) {
  // The runner's log is a sysop's host path: resolved before any drive is entered.
  const RunnerSetting runner = runner_setting_of(host);
  // So is the web directory.
  WebSetting web_setting;
  read_web_setting(host, web_setting);
  WebOutputs web;
  // web keeps a pointer into this frame, so web_setting has to live as long as web does.
  web.setting = &web_setting;
  // The steps after this one work from the game's directory. When it cannot be entered,
  // explain_location finds the reason for the log, and the run stops before the game is started.
  if (!enter_location(host, location, args.path)) {
    EnterTrouble trouble;
    explain_location(host, location, args.path, trouble);
    log_game_directory(log, host, args, trouble);
    return Stop::game_path;
  }
  GameStartLog start(log, host, args);
  const LaunchReport launch = launch_game(host, args, runner, &start);
  // A game that did not start is noted as a failure but does not end the run: the configuration is
  // still read and the outputs are still written.
  if (launch.result != LaunchReport::started) failures.add(RunFailures::game);
  log_launch(log, host, args, launch, start);

  InterfaceConfig config;
  SourceReport config_report;
  // zentu.cfg is read after the game has returned, so a refused or missing one ends the run
  // without outputs but never keeps the caller from the game.
  const Stop config_stop = read_interface_config(host, config, config_report);
  log_config(log, host, config_report);
  if (config_stop != Stop::none) {
    failures.add(RunFailures::config);
    return config_stop;
  }
  OutputReport reports[output_count];
  // The Stop is held back until the reports are counted and logged, so that a stopped run still
  // tells what became of its outputs.
  const Stop stop = write_outputs(host, location, args, config, reports, web);
  for (const OutputReport& r : reports)
    if (output_failed(r)) failures.add(RunFailures::output);
  for (const OutputReport& r : web.reports)
    if (output_failed(r)) failures.add(RunFailures::output);
  log_outputs(log, host, reports, config);
  log_web(log, host, web);
  return stop;
}

// "Unknown option: ARG" (escaped as in the log, the backslash kept) or the
// line for --drop-file= without a path.
void say_option_problem(Host& host, const Options& options) {
  if (options.problem == OptionProblem::empty_drop_file) {
    say(host, "Option --drop-file= needs a path: --drop-file=PATH\n");
    return;
  }
  char shown[LogLine::capacity];
  const std::size_t n = show_into(options.problem_argument, TextKind::dos, shown, sizeof shown);
  say(host, "Unknown option: ");
  say(host, std::string_view(shown, n));
  say(host, "\n");
}

}  // namespace

// The banner goes out before the options are looked at, so it heads the answers to --help and
// --version too. Apart from --check, each way out goes through end_run; a null location there
// means that none was saved to return to.
int run_zentu(Host& host, int argc, const char* const* argv, const char* log_path) {
  say(host, banner_line);
  say(host, banner_notice);
  say(host, "\n\n");
  const Options options = parse_options(argc, argv);
  // --help, --version and --check write nothing, the log included.
  EventLog log;
  // A problem is tested first, so it wins over --help, --version and --check when parse_options
  // reports both.
  if (options.problem != OptionProblem::none) {
    log.open(host, log_path);
    say_option_problem(host, options);
    log_usage_option(log, options);
    return end_run(host, nullptr, Stop::short_usage, &log);
  }
  if (options.help) return end_run(host, nullptr, Stop::help);
  if (options.version) return end_run(host, nullptr, Stop::version);
  if (options.check) return run_check(host, options, argc, argv);

  log.open(host, log_path);
  log_start(log, host);
  LaunchArgs args;
  CallerReport caller;
  const Stop caller_stop = take_caller_data(host, options, argc, argv, args, caller);
  // Logged before the stop is acted on, so that the reason for a usage text reaches the log.
  log_caller(log, host, caller, args);
  if (caller_stop != Stop::none) return end_run(host, nullptr, caller_stop, &log);
  // Tested after the caller's data: with a bad drive map and an incomplete command line, the
  // caller gets the usage text.
  if (host.drive_map_problem() != nullptr) return end_run(host, nullptr, Stop::drive_map, &log);
  Location location;
  // The starting place has to be saved before run_steps enters the game's directory; end_run goes
  // back to it.
  if (!save_location(host, location)) return end_run(host, nullptr, Stop::no_directory, &log);
  RunFailures failures;
  const Stop stop = run_steps(host, location, args, log, failures);
  // The failures go along with the Stop because a run that nothing stopped can still have failed:
  // a bulletin whose sync fails ends it with 4.
  return end_run(host, &location, stop, &log, &failures);
}

}  // namespace zentu
