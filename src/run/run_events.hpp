// The log's line for each event of a run (see zentu-sysop(7), "LOG"). Each call
// writes nothing when the log is off.
#pragma once

#include "config/drop_file_kinds.hpp"
#include "config/launch_args.hpp"
#include "platform/host.hpp"
#include "run/dos_launch.hpp"
#include "run/event_log.hpp"
#include "run/outputs.hpp"
#include "run/steps.hpp"

namespace zentu {

// The host's reason for error (Host::error_text), as the log and --check
// give it wherever a line ends in REASON.
LogLine& reason(LogLine& line, Host& host, const HostError& error);
// "the serial bridge cannot be opened: REASON": the log's "game: not
// started, ..." and the report's problem.
LogLine& bridge_unopened(LogLine& line, Host& host, const HostError& why);
// What was tried and why it failed, after "cannot be entered": ", HOST:
// REASON", ", drive X: is not mapped" or ", its directory part is over 129
// characters".
void trouble_detail(LogLine& line, Host& host, const EnterTrouble& trouble);
// The drop-file kinds' names in the order of a directory's lookup, the
// last two joined by last_joiner ("DOOR.SYS or DOOR32.SYS").
void drop_file_names(LogLine& line, std::string_view last_joiner);
// A directory with drop files of two kinds: which one is read.
void both_drop_files(LogLine& line, const CallerReport& report);
// Why the caller's data gives a usage text: the words after the log's
// "usage: " and the report's "PROBLEM: ".
void usage_reason(LogLine& line, Host& host, const CallerReport& report);
// "HOST is read as DOOR.SYS, but its line 1 V does not start with COM and a
// digit" (or DOOR32.SYS and "is not one digit"): the drop file's line 1 that
// does not fit its kind, for the log and --check.
void first_line_mismatch(LogLine& line, const CallerReport& report);
// The warnings of the drop file's kind (its row's DropWarning bits) that
// the file read gives: a socket handle line that is no number, a local
// logon (the port passed is 0), more minutes left than a day has.
std::uint8_t drop_file_warnings(const CallerReport& report, const LaunchArgs& args);
// One of them: "HOST is read as DOOR32.SYS, but its line 2 V is not a
// number", "DOOR32.SYS line 1 is 0, a local logon: ..." or "DOOR32.SYS
// gives N minutes left, more than a day: ...", for the log's "form:" line
// (a line that does not fit the kind) or "caller:" line (a value) and the
// report's "WARNING: ".
void drop_file_warning(LogLine& line, const CallerReport& report, DropWarning which);
// Why a candidate of the game is passed over: "missing", "access denied:
// REASON", "not trusted: REASON" ..., for the log's "passed over:" and the
// report's candidate lines.
void passed_over_why(LogLine& line, Host& host, const HostError& why);
// ZENTU_DOOR32_NAME with a value that is neither real nor alias.
void bad_door32_name(LogLine& line, const char* value);
// ZENTU_LINGER with a value that is no number of seconds the run takes.
void bad_linger(LogLine& line, const char* value);

// The caller's words masked on their way (LaunchArgs::masked): "FIELD V as
// V, ..." (as read, then as passed), for the log's "caller:" line and the
// report's "masked:" line.
void masked_words(LogLine& line, const LaunchArgs& args);
// The drop-file values passed as "0" (LaunchArgs::zeroed): "empty FIELD,
// ... passed as "0", so that the later values keep their places".
void zeroed_values(LogLine& line, const LaunchArgs& args);
// Why the DOOR32.SYS socket is not used: the log's "caller: socket N of
// DOOR32.SYS line 2 is not used, ..." and the report's line.
LogLine& socket_refusal(LogLine& line, Host& host, const LaunchArgs& args, const HostError& why);
// How many characters of the caller's the host's fit of a runner's {tail}
// made '_', and for which code page (LaunchReport::runner_tail_fit).
LogLine& tail_fit_note(LogLine& line, const Host::TailFit& fit);

void log_start(EventLog& log, Host& host);
void log_caller(EventLog& log, Host& host, const CallerReport& report, const LaunchArgs& args);
void log_usage_option(EventLog& log, const Options& options);
// The serial relay's lines, each written the moment the relay tells it,
// never waiting for the log's lock.
class BridgeLog final : public RelayWatch {
 public:
  BridgeLog(EventLog& log, Host& host) : log_(log), host_(host) {}
  void refused(const RelayRefusal& why) override;
  void more_refused(std::size_t count) override;
  void accepted(std::uint16_t port) override;
  void ended(const RelayReport& report) override;
  void runner_stopped(RunnerStop how) override;

 private:
  EventLog& log_;
  Host& host_;
};
// The game's start, logged the moment it runs ("game: started ...", and the
// serial bridge's port), and the clock then, for how long it ran; the
// relay's lines as they happen.
class GameStartLog final : public LaunchWatch {
 public:
  GameStartLog(EventLog& log, Host& host, const LaunchArgs& args)
      : log_(log), host_(host), args_(args), bridge_(log, host) {}
  void started(const LaunchReport& report) override;
  RelayWatch* relay_watch() override { return log_.on() ? &bridge_ : nullptr; }
  Seconds at() const { return at_; }

 private:
  EventLog& log_;
  Host& host_;
  const LaunchArgs& args_;
  BridgeLog bridge_;
  Seconds at_ = 0;
};
// The launch's other lines after it returned: how the game ended and after
// how many seconds (start: the GameStartLog of the launch), or why it was
// not started.
void log_launch(EventLog& log, Host& host, const LaunchArgs& args, const LaunchReport& report,
                const GameStartLog& start);
// Why zentu.cfg was not read: "missing in HOST", "HOST refused, not
// trusted: REASON" or "HOST cannot be opened: REASON", after the log's
// "zentu.cfg: " and the report's "PROBLEM: zentu.cfg ".
void config_unopened(LogLine& line, Host& host, const SourceReport& report);
void log_config(EventLog& log, Host& host, const SourceReport& report);
// The outputs' lines in their order, up to the first that stopped the run;
// a path that cannot be entered is shown as zentu.cfg gives it.
void log_outputs(EventLog& log, Host& host, const OutputReport (&reports)[output_count],
                 const InterfaceConfig& config);
// ZENTU_WEB's directory and each web file's line, when it is set.
struct WebOutputs;
void log_web(EventLog& log, Host& host, const WebOutputs& web);
// The game's path whose directory cannot be entered, and why.
void log_game_directory(EventLog& log, Host& host, const LaunchArgs& args,
                        const EnterTrouble& trouble);
// The message shown to the caller when the run stopped (its line end
// dropped; a BBS may have cut it or cleared it away).
void log_stop(EventLog& log, std::string_view shown);
// A ZENTU_LINGER that is no number of seconds the run takes.
void log_bad_linger(EventLog& log, const char* value);
// The saved location (its DOS directory, or its host directory outside
// every drive) that could not be entered again, and why.
void log_restore(EventLog& log, Host& host, const char* saved, bool outside,
                 const EnterTrouble& trouble);
void log_exit(EventLog& log, int code);

}  // namespace zentu
