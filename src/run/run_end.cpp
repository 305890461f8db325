// The end of a run.
#include "run/run_end.hpp"

#include <cstring>

#include "config/linger_setting.hpp"
#include "config/options.hpp"
#include "run/run_events.hpp"
#include "run/usage_text.hpp"

namespace zentu {
namespace {

void say(Host& host, std::string_view text) { host.write_console(text.data(), text.size()); }

// The saved location that could not be entered again, and why, for the log.
void log_failed_restore(Host& host, const Location& saved, EventLog& log) {
  EnterTrouble trouble;
  // With a saved drive of 0 there is no drive to compare, so the host path in saved_outside is
  // logged with a fixed reason.
  if (saved.saved_drive == 0) {
    trouble.kind = EnterTrouble::directory;
    trouble.why = {HostError::missing, 0};
    log_restore(log, host, saved.saved_outside.path, true, trouble);
    return;
  }
  trouble.kind = EnterTrouble::directory;
  trouble.drive = saved.saved_drive;
  if (host.current_drive() != saved.saved_drive)
    trouble.kind = EnterTrouble::drive_not_mapped;
  else
    trouble.why =
        host.explain_directory(saved.saved_directory, trouble.tried, sizeof trouble.tried);
  // Supplies a reason where none was set: for drive_not_mapped, or when explain_directory reports
  // no failure.
  if (!trouble.why.failed()) trouble.why = {HostError::other, 0};
  log_restore(log, host, saved.saved_directory, false, trouble);
}

}  // namespace

// Settles the exit code in stages: the switch picks a first code, a failed restore makes it 3, and
// a failure turns a code still 0 into exit_failed. Only then is it logged. saved, log and failures
// may each be null, which skips the restore, the logging or the failure count.
int end_run(Host& host, const Location* saved, Stop stop, EventLog* log,
            const RunFailures* failures) {
  int code = 0;
  // The message shown to the caller, for the log's stop line; a usage
  // text's cause is its own "usage:" line, and a quiet stop's the line
  // before it.
  std::string_view shown;
  switch (stop) {
    case Stop::long_usage:
      say(host, long_usage_text);
      code = 1;
      break;
    case Stop::short_usage:
      say(host, short_usage_text);
      code = 1;
      break;
    case Stop::drive_map:
      // Without a problem text only the newline is printed, and shown stays empty, so no stop line
      // is logged.
      if (const char* problem = host.drive_map_problem()) {
        say(host, problem);
        shown = problem;
      }
      say(host, "\n");
      code = 2;
      break;
    case Stop::no_directory:
      say(host, message_no_directory);
      shown = message_no_directory;
      code = 2;
      break;
    // The code stays 0 here so that the saved location is still restored; exit_failed replaces it
    // further down.
    case Stop::bad_path:
    case Stop::game_path:
      say(host, message_bad_path);
      shown = message_bad_path;
      break;
    case Stop::help: {
      // The long usage text without its first line and the empty one after it.
      const std::size_t rest = long_usage_text.find("\n\n") + 2;
      say(host, long_usage_text.substr(rest));
      for (const OptionHelp& h : option_help) say(host, h.line);
      for (const OptionHelp& h : setting_help) say(host, h.line);
      break;
    }
    case Stop::version:
      say(host, version_line);
      break;
    case Stop::check_problems:
      code = 1;
      break;
    case Stop::none:
    case Stop::quiet:
    case Stop::check_sound:
      break;
  }
  if (log && !shown.empty()) log_stop(*log, shown);
  // The usage and setup stops, with codes 1 and 2, skip the restore. check_problems also has code
  // 1 but must be restored, so it is named here.
  if ((code == 0 || stop == Stop::check_problems) && saved != nullptr &&
      !restore_location(host, *saved)) {
    say(host, message_no_restore);
    if (log) {
      log_failed_restore(host, *saved, *log);
      log_stop(*log, message_no_restore);
    }
    code = 3;
  }
  const bool failed = stop == Stop::bad_path || stop == Stop::game_path || stop == Stop::quiet ||
                      (failures != nullptr && failures->any());
  // Only a 0 is replaced, so a failed restore keeps its 3 even when outputs failed too.
  if (code == 0 && failed) code = exit_failed;
  const bool linger =
      stop == Stop::long_usage || stop == Stop::short_usage || stop == Stop::game_path;
  const char* linger_value = linger ? host.environment(linger_setting_name) : nullptr;
  const LingerSetting setting = linger_setting_of(linger_value);
  // The log is closed before the wait below, so its exit line does not depend on the wait ending.
  if (log) {
    if (setting.bad) log_bad_linger(*log, linger_value);
    log_exit(*log, code);
    log->close();
  }
  if (linger && setting.seconds > 0) host.linger(setting.seconds * 1000);
  host.close_all();
  return code;
}

}  // namespace zentu
