// The end of a run.
#include "run/run_end.hpp"

#include <cstring>

#include "config/options.hpp"
#include "run/run_events.hpp"
#include "run/usage_text.hpp"

namespace zentu {
namespace {

void say(Host& host, std::string_view text) { host.write_console(text.data(), text.size()); }

}  // namespace

int end_run(Host& host, const Location* saved, Stop stop, EventLog* log,
            const RunFailures* failures) {
  int code = 0;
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
      if (const char* problem = host.drive_map_problem()) say(host, problem);
      say(host, "\n");
      code = 2;
      break;
    case Stop::no_directory:
      say(host, message_no_directory);
      code = 2;
      break;
    case Stop::bad_path:
      say(host, message_bad_path);
      break;
    case Stop::help: {
      // The long usage text without its first line and the empty one after it.
      const std::size_t rest = long_usage_text.find("\n\n") + 2;
      say(host, long_usage_text.substr(rest));
      for (const OptionHelp& h : option_help) say(host, h.line);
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
  if ((code == 0 || stop == Stop::check_problems) && saved != nullptr &&
      !restore_location(host, *saved)) {
    say(host, message_no_restore);
    code = 3;
  }
  const bool failed =
      stop == Stop::bad_path || stop == Stop::quiet || (failures != nullptr && failures->any());
  if (code == 0 && failed) code = exit_failed;
  if (log) {
    log_exit(*log, code);
    log->close();
  }
  host.close_all();
  return code;
}

}  // namespace zentu
