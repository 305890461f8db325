// The log's line for each event of a run (see zentu(1), "LOG"). Each call
// writes nothing when the log is off.
#pragma once

#include "config/launch_args.hpp"
#include "platform/host.hpp"
#include "run/dos_launch.hpp"
#include "run/event_log.hpp"
#include "run/steps.hpp"

namespace zentu {

// The six bulletins in the order of a run, and the note.
enum class Output : unsigned char {
  info_ansi,
  info_plain,
  ranks_plain,
  ranks_ansi,
  fame_plain,
  fame_ansi,
  note
};
inline constexpr int output_count = 7;
// Its name in the log and the report.
const char* output_name(Output output);

void log_start(EventLog& log, Host& host);
void log_caller(EventLog& log, Host& host, const CallerReport& report, const LaunchArgs& args);
void log_usage_option(EventLog& log, const Options& options);
void log_launch(EventLog& log, Host& host, const LaunchArgs& args, const LaunchReport& report);
void log_config(EventLog& log, Host& host, const SourceReport& report);
// The outputs' lines in their order, up to the first that stopped the run;
// a path that cannot be entered is shown as zentu.cfg gives it.
void log_outputs(EventLog& log, Host& host, const OutputReport (&reports)[output_count],
                 const InterfaceConfig& config);
void log_exit(EventLog& log, int code);

}  // namespace zentu
