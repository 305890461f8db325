// The log's lines of a run's events.
#include "run/run_events.hpp"

#include <cstring>
#include <iterator>

#include "config/door32_name.hpp"
#include "config/drop_file_first_line.hpp"
#include "config/drop_file_kinds.hpp"
#include "config/drop_file_name.hpp"
#include "config/linger_setting.hpp"
#include "config/standings_file.hpp"
#include "run/game_launch.hpp"
#include "run/web_files.hpp"
#include "text/drive_letter.hpp"
#include "text/version.hpp"

namespace zentu {

// Fetches the host's words for the error into a local buffer and appends them, then answers the
// same line so that a caller can chain more text after it. Like the other functions here that take
// a LogLine, it just appends: beginning and writing the line is the job of the caller.
LogLine& reason(LogLine& line, Host& host, const HostError& error) {
  char text[error_text_size];
  host.error_text(error, text, sizeof text);
  return line.value(text);
}

LogLine& bridge_unopened(LogLine& line, Host& host, const HostError& why) {
  return reason(line.text("the serial bridge cannot be opened: "), host, why);
}

namespace {

// The place of a candidate's name in the current directory, for its host path.
void candidate_path(LogLine& line, Host& host, const char* name) {
  // The empty name asks for the current directory. Both calls must succeed before place.path may
  // be read; otherwise the bare name is logged, so the line still tells which candidate is meant.
  HostDirectory here;
  Place place;
  if (host.find_directory("", here) && host.place_as_given(here, name, place))
    line.value(place.path);
  else
    line.value(name);
}

}  // namespace

// Kinds that explain themselves get a fixed phrase; the others add the host's own text after a
// colon. A missing candidate reads "missing", a denied one "access denied: " and then the words
// that reason fetches.
void passed_over_why(LogLine& line, Host& host, const HostError& why) {
  switch (why.kind) {
    case HostError::missing:
      line.text("missing");
      break;
    case HostError::not_a_file:
      line.text("not a file");
      break;
    case HostError::not_executable:
      line.text("may not be executed");
      break;
    case HostError::denied:
      reason(line.text("access denied: "), host, why);
      break;
    case HostError::refused:
      reason(line.text("refused by the system: "), host, why);
      break;
    case HostError::untrusted:
      reason(line.text("not trusted: "), host, why);
      break;
    case HostError::not_quotable:
      line.text("a batch file whose path holds %, ! or a double quote");
      break;
    case HostError::too_long:
      reason(line.text("path too long to start: "), host, why);
      break;
    // Also takes HostError::other, the kind log_launch puts in when a start failed without a
    // recorded error.
    default:
      reason(line.text("failed: "), host, why);
      break;
  }
}

namespace {

// Logs the value the game gets, and the one read from the drop file as well when they differ. An
// empty baud line passed as "0" shows 0 and then the empty text as read; equal values appear once.
// A template because the size of DropValue is a parameter of its type.
template <std::size_t C>
void drop_value(LogLine& line, const char* name, const DropValue<C>& v, const char* passed) {
  line.text(" ").text(name).text(" ").quoted(passed);
  if (std::strcmp(v.read, passed) != 0) line.text(" (read ").quoted(v.read).text(")");
}

}  // namespace

// Continues a sentence the caller has begun, so what it adds starts with a comma, and for none it
// adds nothing. It can therefore be called without a test after "cannot be entered".
void trouble_detail(LogLine& line, Host& host, const EnterTrouble& t) {
  switch (t.kind) {
    case EnterTrouble::drive_not_mapped: {
      // Builds a short string such as "C:" from the drive's number; the closing NUL is needed
      // because it is passed on as a C string.
      const char letter[] = {drive_letter(t.drive), ':', '\0'};
      line.text(", drive ").text(letter).text(" is not mapped");
      return;
    }
      return;
    case EnterTrouble::directory_too_long:
      line.text(", its directory part is over ")
          .number(static_cast<long long>(directory_part_chars))
          .text(" characters");
      return;
    case EnterTrouble::directory:
      line.text(", ");
      // The directory that was tried is named only if one was recorded; without it the reason
      // follows the comma directly.
      if (t.tried[0] != '\0') line.value(t.tried).text(": ");
      reason(line, host, t.why);
      return;
    case EnterTrouble::none:
      return;
  }
}

// Ranks count from 1, not 0, and set the order of the names. The joiner goes before a name: with
// three kinds and " or ", rank 1 has none, rank 2 gets ", " and rank 3 gets " or ", giving "A, B
// or C".
void drop_file_names(LogLine& l, std::string_view last_joiner) {
  constexpr int n = static_cast<int>(std::size(drop_file_kinds));
  for (int rank = 1; rank <= n; ++rank) {
    if (rank > 1) l.text(rank == n ? last_joiner : std::string_view(", "));
    l.text(drop_file_kind_at(rank).name);
  }
}

// r.kind is the file that was chosen and is named twice; r.also was found beside it and is named
// once.
void both_drop_files(LogLine& l, const CallerReport& r) {
  l.text("both ").text(kind_name(r.kind)).text(" and ").text(kind_name(r.also));
  l.text(" in ").value(r.directory.path).text(", ").text(kind_name(r.kind)).text(" is read");
}

// The order of the tests matters, from the most exact reason to the broadest. An unopened drop
// file with a recorded error gives the system's reason, one without it just the path, and a name
// that never became a place is logged as given. What remains is a search that found none of the
// known names.
void usage_reason(LogLine& l, Host& host, const CallerReport& r) {
  if (r.usage == CallerReport::too_few_arguments) {
    l.number(r.arguments).text(" arguments, at least 2 are needed");
  } else if (r.usage == CallerReport::drop_file_unopened && r.open_error.failed()) {
    reason(l.text("drop file ").value(r.file.path).text(" cannot be opened: "), host, r.open_error);
  } else if (r.usage == CallerReport::drop_file_unopened && !r.looked_in_directory) {
    l.text("drop file ").value(r.file.path).text(" cannot be opened");
  } else if (!r.looked_in_directory && r.named != nullptr) {
    l.text("drop file ").value(r.named).text(" cannot be opened");
  } else {
    // Declared outside the conditional because where may point into it until the line is filled.
    // The directory that was searched comes first, then the current one, and an empty text if that
    // cannot be found either.
    HostDirectory here;
    const char* where = r.looked_in_directory           ? r.directory.path
                        : host.find_directory("", here) ? here.path
                                                        : "";
    l.text("no ");
    drop_file_names(l, " or ");
    l.text(" in ").value(where);
  }
}

// Writes one entry per masked word, the value's name, the word as read and the word as passed,
// with a comma before each entry but the first. With masked_count 0 nothing is added, so
// log_caller tests the count before it writes the heading.
void masked_words(LogLine& line, const LaunchArgs& args) {
  for (std::size_t i = 0; i < args.masked_count; ++i) {
    const MaskedWord& w = args.masked[i];
    const MaskedWordText t = masked_word_text(args, w);
    line.text(i == 0 ? "" : ", ").text(caller_value_name(w.value)).text(" ");
    line.quoted(t.read).text(" as ").quoted(t.passed);
  }
}

// Expects at least one value to be zeroed, which log_caller checks with any_zeroed; otherwise the
// sentence would name nothing.
void zeroed_values(LogLine& line, const LaunchArgs& args) {
  line.text("empty ");
  // The loop position cannot decide the comma, since values that were not zeroed are skipped: if
  // just port and time are set, port is the first name although it is second in the list.
  bool first = true;
  for (CallerValue v : {CallerValue::baud, CallerValue::port, CallerValue::time}) {
    if (!args.zeroed[static_cast<std::size_t>(v)]) continue;
    line.text(first ? "" : ", ").text(caller_value_name(v));
    first = false;
  }
  line.text(" passed as \"0\", so that the later values keep their places");
}

void first_line_mismatch(LogLine& l, const CallerReport& r) {
  l.value(r.file.path).text(" is read as ").text(kind_name(r.kind)).text(", but its line 1 ");
  l.quoted(r.fields.port.read).text(" ").text(first_line_rule(r.kind));
}

// Collects the warnings as bits, then keeps those that the kind's row allows. A port of "0" sets
// local_logon, but the bit is dropped again for a kind whose row does not carry it. A caller who
// came without a drop file, or a kind without a row, gets no warnings.
std::uint8_t drop_file_warnings(const CallerReport& r, const LaunchArgs& args) {
  const DropFileKindRow* kind = drop_file_kind(r.kind);
  if (r.form != CallerReport::drop_file || kind == nullptr) return no_drop_warnings;
  std::uint8_t given = no_drop_warnings;
  if (handle_line_not_a_number(r.fields.handle_read)) given |= handle_not_a_number;
  // Judged by the port the game receives; the two other tests look at the text read from the file.
  if (std::string_view(args.port) == "0") given |= local_logon;
  if (minutes_beyond_a_day(r.fields.time.read) != 0) given |= minutes_over_a_day;
  // The & works on int, so the result is cast back to the width of the bit set.
  return static_cast<std::uint8_t>(given & kind->warnings);
}

// Words a single warning. which must be one bit and not the union that drop_file_warnings answers,
// because the switch compares whole values; log_caller splits the union first.
void drop_file_warning(LogLine& l, const CallerReport& r, DropWarning which) {
  const std::string_view kind = kind_name(r.kind);
  switch (which) {
    case handle_not_a_number:
      l.value(r.file.path).text(" is read as ").text(kind).text(", but its line 2 ");
      l.quoted(r.fields.handle_read).text(" is not a number");
      return;
    case local_logon:
      l.text(kind).text(" line 1 is 0, a local logon: the game receives port 0");
      return;
    case minutes_over_a_day:
      // Worked out again from the text read; it is not 0 whenever drop_file_warnings set this bit,
      // as both use the same function.
      l.text(kind).text(" gives ").number(minutes_beyond_a_day(r.fields.time.read));
      l.text(
          " minutes left, more than a day: the BBS may write seconds there; the game receives "
          "the value as read");
      return;
    case no_drop_warnings:
      return;
  }
}

// value may be null, as a setting that is not in the environment is; it is then shown as empty
// text.
void bad_door32_name(LogLine& l, const char* value) {
  l.text(door32_name_setting).text(" ").quoted(value ? value : "");
  l.text(" is neither real nor alias: DOOR32.SYS line 6, the real name, is read");
}

// Begins the line, fills it and writes it, the pattern of the log functions here. A null from
// begin ends the function before the host is asked anything.
void log_start(EventLog& log, Host& host) {
  LogLine* l = log.begin();
  if (!l) return;
  HostDirectory here;
  l->text("start: zentu " ZENTU_VERSION " in ");
  // If the current directory cannot be found the line is still written, just without its path.
  if (host.find_directory("", here)) l->value(here.path);
  if (host.current_drive() == 0) l->text(", outside every mapped drive");
  log.write();
}

// Writes the form first, then the caller's values, then notes on them. The null test on the first
// begin stands for the whole function: the later lines are used without one. Each line must be
// written before the next is begun.
void log_caller(EventLog& log, Host& host, const CallerReport& r, const LaunchArgs& args) {
  LogLine* l = log.begin();
  if (!l) return;
  if (r.form == CallerReport::command_line) {
    l->text("form: command line, ").number(r.arguments).text(" arguments");
    if (r.drop_file_ignored) l->text(", --drop-file ignored");
  } else if (r.form == CallerReport::drop_file) {
    l->text("form: drop file ").value(r.file.path).text(", read as ").text(kind_name(r.kind));
    // The form line is finished first, so that the mismatch gets a line of its own with the same
    // heading. The write after the branches then ends whichever line was begun last.
    if (!first_line_fits(r.kind, r.fields.port.read)) {
      log.write();
      first_line_mismatch(log.begin()->text("form: "), r);
    }
    // A line that does not fit the kind is told with the form, a value
    // with the caller's.
    if (drop_file_warnings(r, args) & handle_not_a_number) {
      log.write();
      drop_file_warning(log.begin()->text("form: "), r, handle_not_a_number);
    }
  } else {
    // In a usage stop there are no caller values to show, so the function ends with this line.
    usage_reason(l->text("usage: "), host, r);
    log.write();
    return;
  }
  log.write();
  l = log.begin();
  l->text("caller: path ").quoted(args.path).text(" option ").quoted(args.option);
  // Values from a drop file can differ between what was read and what is passed, so drop_value
  // shows both; those of the command line have only the passed form.
  if (r.form == CallerReport::drop_file) {
    drop_value(*l, "baud", r.fields.baud, args.baud);
    drop_value(*l, "port", r.fields.port, args.port);
    drop_value(*l, "time", r.fields.time, args.time);
    drop_value(*l, "first", r.fields.first, args.first);
  } else {
    l->text(" baud ").quoted(args.baud).text(" port ").quoted(args.port);
    l->text(" time ").quoted(args.time).text(" first ").quoted(args.first);
  }
  l->text(" last ").quoted(args.last).text(" extra ").quoted(args.extra);
  // The socket and the masked words are left out altogether when there are none, unlike the values
  // before them, which are shown even when empty.
  if (args.socket[0] != '\0') l->text(" socket ").quoted(args.socket);
  if (args.masked_count > 0) masked_words(l->text(" masked "), args);
  log.write();
  if (args.any_zeroed()) {
    zeroed_values(log.begin()->text("caller: "), args);
    log.write();
  }
  if (r.socket_error.failed()) {
    l = log.begin();
    socket_refusal(*l, host, args, r.socket_error);
    log.write();
  }
  // Asked again for the warnings about values. handle_not_a_number is skipped because it was
  // logged with the form; each of the others that is set gets its own line.
  const std::uint8_t warnings = drop_file_warnings(r, args);
  for (DropWarning w : drop_warnings) {
    if (w == handle_not_a_number || !(warnings & w)) continue;
    drop_file_warning(log.begin()->text("caller: "), r, w);
    log.write();
  }
  // Checked for the command line too, not just for a drop file. name is declared in the condition
  // because the message needs the text and the test needs what door32_name_of makes of it.
  if (const char* name = host.environment(door32_name_setting); door32_name_of(name).bad) {
    bad_door32_name(log.begin()->text("caller: "), name);
    log.write();
  }
}

// Brings its own "caller: " heading, unlike bad_door32_name and drop_file_warning, so a bare new
// line is to be passed in.
LogLine& socket_refusal(LogLine& line, Host& host, const LaunchArgs& args, const HostError& why) {
  return reason(line.text("caller: socket ")
                    .text(args.socket)
                    .text(" of DOOR32.SYS line 2 is not used, it is no socket of this process: "),
                host, why);
}

// Meant for a fit with changed above 0, which GameStartLog::started tests. The noun follows the
// count: 1 gives "1 character", 3 gives "3 characters".
LogLine& tail_fit_note(LogLine& line, const Host::TailFit& fit) {
  return line.number(static_cast<long long>(fit.changed))
      .text(fit.changed == 1 ? " character" : " characters")
      .text(" of the caller's made _ for the runner's command line: the ANSI code page ")
      .number(fit.code_page)
      .text(" does not carry them as they are");
}

// Call it only when the options have a problem: whatever is not empty_drop_file is worded as an
// unknown option, with problem_argument quoted.
void log_usage_option(EventLog& log, const Options& options) {
  LogLine* l = log.begin();
  if (!l) return;
  if (options.problem == OptionProblem::empty_drop_file)
    l->text("usage: option --drop-file= needs a path");
  else
    l->text("usage: unknown option ").quoted(options.problem_argument);
  log.write();
}

namespace {

// "game: candidate HOST passed over: WHY" for each candidate passed over;
// only those whose start the host refused when the game then started.
void log_passed_over(EventLog& log, Host& host, const LaunchReport& report, bool refused_only) {
  for (std::size_t i = 0; i < report.passed_over_count; ++i) {
    const PassedOver& p = report.passed_over[i];
    // Suppose one candidate was missing, the next was refused and a third started. With
    // refused_only just the second is logged; without it, both of the first two are.
    if (refused_only && p.why.kind != HostError::refused) continue;
    LogLine* l = log.begin();
    l->text("game: candidate ");
    // A candidate that never got a full path is looked up by its name in the current directory.
    if (p.path[0] != '\0')
      l->value(p.path);
    else
      candidate_path(*l, host, p.name);
    l->text(" passed over: ");
    passed_over_why(*l, host, p.why);
    log.write();
  }
}

// since is the time GameStartLog::started noted, in the same clock as host.now().
void log_ended(EventLog& log, Host& host, const Ended& ended, Seconds since) {
  LogLine* l = log.begin();
  if (ended.how == Ended::signalled)
    l->text("game: ended by signal ").number(ended.value);
  else
    l->text("game: ended with exit status ").number(ended.value);
  Seconds ran = host.now() - since;
  // The clock may be set back while the game runs. A start at 100 and an end at 90 would give -10,
  // which is logged as 0 seconds.
  if (ran < 0) ran = 0;
  l->text(" after ").number(ran).text(ran == 1 ? " second" : " seconds");
  log.write();
}

}  // namespace

// The number in why.uid means different things by reason: a user id for other_user, a process id
// for not_in_job and owner_unseen. For the remaining reasons it is not shown. The writes of
// BridgeLog pass LogWait::never, while the other functions of the log use the plain write.
void BridgeLog::refused(const RelayRefusal& why) {
  LogLine* l = log_.begin();
  if (!l) return;
  l->text("game: serial connection from port ")
      .number(why.port)
      .text(" refused: ")
      .text(peer_refusal_text(why.why));
  if (why.why == PeerRefusal::other_user) l->text(" (uid ").number(why.uid).text(")");
  if (why.why == PeerRefusal::not_in_job || why.why == PeerRefusal::owner_unseen)
    l->text(" (PID ").number(why.uid).text(")");
  // Code 0 means that there is no system error to tell. Any other is wrapped in a HostError of
  // kind other, so that reason can fetch its text.
  if (why.code != 0) reason(l->text(": "), host_, {HostError::other, why.code});
  log_.write(LogWait::never);
}

// Gives a bare count, without the ports and reasons that refused logs one by one.
void BridgeLog::more_refused(std::size_t count) {
  LogLine* l = log_.begin();
  if (!l) return;
  l->text("game: ").number(static_cast<long long>(count)).text(" more serial connections refused");
  log_.write(LogWait::never);
}

void BridgeLog::accepted(std::uint16_t port) {
  LogLine* l = log_.begin();
  if (!l) return;
  l->text("game: serial connection from port ").number(port).text(" accepted: the runner's");
  log_.write(LogWait::never);
}

// Writes one to four lines. The relay's line with its byte counts is there in every case, and the
// others depend on the report: no connection before it, no job and a closed console after it.
void BridgeLog::ended(const RelayReport& r) {
  LogLine* l = log_.begin();
  if (!l) return;
  if (!r.accepted) {
    l->text("game: serial bridge: the runner made no connection");
    log_.write(LogWait::never);
    // The line just written is done with, so a new one is begun for the relay's end, which is
    // logged even if the runner never connected.
    l = log_.begin();
  }
  l->text("game: serial relay ended, ")
      .text(relay_end_text(r.end))
      .text(": ")
      .number(static_cast<long long>(r.to_game))
      .text(" bytes to the game, ")
      .number(static_cast<long long>(r.to_caller))
      .text(" bytes to the caller");
  if (r.raw_terminal) l->text(", the terminal in raw mode and restored");
  log_.write(LogWait::never);
  // The flag is tested before begin is called, so no line is begun that would then stay unwritten.
  if (r.no_job && (l = log_.begin()) != nullptr) {
    reason(l->text("game: the runner could not be put in a job of its own: "), host_,
           {HostError::other, static_cast<int>(r.job_error)})
        .text("; only the runner is ended by its process handle");
    log_.write(LogWait::never);
  }
  if (r.end == RelayEnd::console_closed && (l = log_.begin()) != nullptr) {
    l->text("game: the console closed: the runner's job ended at once");
    log_.write(LogWait::never);
  }
}

// Tells by which means the runner was ended after it outlasted the hang-up. Of the stops, killed
// implies that terminated came first, so its text names both signals; whatever has no case of its
// own is told as ended by the process handle.
void BridgeLog::runner_stopped(RunnerStop how) {
  LogLine* l = log_.begin();
  if (!l) return;
  l->text("game: the runner did not end within 5 s of the hang-up: ");
  switch (how) {
    case RunnerStop::terminated:
      l->text("SIGTERM sent");
      break;
    case RunnerStop::killed:
      l->text("SIGTERM sent, then SIGKILL 5 s later");
      break;
    case RunnerStop::job_ended:
      l->text("its job ended");
      break;
    default:
      l->text("it was ended by its process handle");
      break;
  }
  log_.write(LogWait::never);
}

namespace {

// The runner's lines when it was not started: the DOS program it was
// chosen for, then why.
void log_runner(EventLog& log, Host& host, const LaunchReport& report) {
  // Only the refused candidates are listed, as when a game starts, because a program was found and
  // it was the runner that failed.
  log_passed_over(log, host, report, true);
  LogLine* l = log.begin();
  l->text("game: candidate ")
      .value(report.program.path)
      .text(": ")
      .text(program_kind_text(report.program_kind))
      .text(", through ZENTU_RUNNER");
  log.write();
  // The words of the runner's command. How far they are filled depends on the result, so the cases
  // below read them only where a command was built, or test the count first.
  const RunnerCommand& argv = report.runner_argv;
  l = log.begin();
  switch (report.result) {
    // Both results come after the command was complete, so it is logged in full and the reason is
    // added at its end. The reason comes from ended.error for a failed start and from
    // runner_log_error for the log file.
    case LaunchReport::not_started:
    case LaunchReport::runner_log_failed:
      l->text("game: runner ")
          .value(argv.argv[0])
          .text(report.runner_batch ? " as a batch file with arguments" : " with arguments");
      for (std::size_t i = 1; i < argv.count; ++i) l->text(" ").quoted_value(argv.argv[i]);
      if (report.result == LaunchReport::not_started)
        reason(l->text(", not started: "), host, report.ended.error);
      if (report.result == LaunchReport::runner_log_failed)
        reason(l->text(", not started: ZENTU_RUNNER_LOG cannot be opened: "), host,
               report.runner_log_error);
      break;
    case LaunchReport::bridge_failed:
      l->text("game: not started, ");
      // A bridge that is absent comes with a ready text; otherwise opening it failed and the
      // host's error tells why.
      if (report.bridge_absent != nullptr)
        l->text(report.bridge_absent);
      else
        bridge_unopened(*l, host, report.bridge_error);
      break;
    case LaunchReport::bad_runner:
      l->text("game: not started, ZENTU_RUNNER: ").text(runner_problem_text(report.runner_problem));
      break;
    case LaunchReport::runner_not_found:
      // argv may be empty here, so the count is tested before the first word is read.
      l->text("game: not started, the runner ")
          .quoted_value(argv.count ? argv.argv[0] : "")
          .text(" is no absolute path and is not found on PATH");
      break;
    case LaunchReport::bad_runner_log:
      l->text("game: not started, ZENTU_RUNNER_LOG names no file that can be placed");
      break;
    default:
      l->text("game: not started");
      break;
  }
  log.write();
}

}  // namespace

// Logs the start while the game is about to run, and keeps the time for log_ended. The passed-over
// candidates come first, so that the log reads in the order of the attempts.
void GameStartLog::started(const LaunchReport& report) {
  // Taken before any line is written, so that time spent on the log counts as part of the game's
  // seconds and the start is not noted late. It is set even when the log is off.
  at_ = host_.now();
  if (!log_.on()) return;
  log_passed_over(log_, host_, report, true);
  // A runner has its own argument list in the report, so this branch logs that one and returns;
  // the words built from args_ below are for a program started directly.
  if (report.through_runner) {
    LogLine* l = log_.begin();
    l->text("game: candidate ")
        .value(report.program.path)
        .text(": ")
        .text(program_kind_text(report.program_kind))
        .text(", through ZENTU_RUNNER");
    log_.write();
    const RunnerCommand& argv = report.runner_argv;
    // With no character changed there is nothing to tell, and the line is left out.
    if (report.runner_tail_fit.changed > 0) {
      l = log_.begin();
      tail_fit_note(l->text("game: runner's {tail}: "), report.runner_tail_fit);
      log_.write();
    }
    l = log_.begin();
    l->text("game: started runner ")
        .value(argv.argv[0])
        .text(report.runner_batch ? " as a batch file with arguments" : " with arguments");
    for (std::size_t i = 1; i < argv.count; ++i) l->text(" ").quoted_value(argv.argv[i]);
    log_.write();
    // A null answer means no warning for this command.
    if (const char* as_root = host_.privileged_runner_warning(argv.argv, argv.count)) {
      log_.begin()->text("game: ").text(as_root);
      log_.write();
    }
    if (report.serial) {
      log_.begin()
          ->text("game: serial bridge on 127.0.0.1 port ")
          .number(report.bridge.port)
          .text(", configuration ")
          .value(report.bridge.config_path);
      log_.write();
    }
    return;
  }
  // The words as passed: a batch file's from its masked tail.
  CommandTail tail;
  // Builds the tail from the arguments again; n is its length, which the view below needs.
  const std::size_t n = build_command_tail(args_, tail);
  ProgramArgv argv;
  // Splits the tail into words with the program's path as the first, so the loop below starts at
  // 1. For a batch file the report's own tail is split, since its words can differ from those in
  // args_.
  split_tail(report.batch ? std::string_view(report.batch_tail) : std::string_view(tail, n),
             report.program.path, argv);
  LogLine* l = log_.begin();
  l->text("game: started ")
      .value(report.program.path)
      .text(report.batch ? " as a batch file with arguments" : " with arguments");
  for (std::size_t i = 1; i < argv.count; ++i) l->text(" ").quoted(argv.argv[i]);
  log_.write();
}

// Writes the end of the launch. A game that started has its start lines from GameStartLog already,
// so just its end is added, measured from start.at(). A failure through a runner goes to
// log_runner; what is left is worded in the switch.
void log_launch(EventLog& log, Host& host, const LaunchArgs& args, const LaunchReport& report,
                const GameStartLog& start) {
  if (!log.on()) return;
  if (report.result == LaunchReport::started) {
    log_ended(log, host, report.ended, start.at());
    return;
  }
  if (report.through_runner) {
    log_runner(log, host, report);
    return;
  }
  LogLine* l = nullptr;
  switch (report.result) {
    case LaunchReport::tail_too_long: {
      // Built again just to tell its length beside the limit.
      CommandTail tail;
      const std::size_t n = build_command_tail(args, tail);
      log.begin()
          ->text("game: not started, the command tail has ")
          .number(static_cast<long long>(n))
          .text(" characters, at most ")
          .number(command_tail_limit)
          .text(" fit");
      log.write();
      return;
    }
    case LaunchReport::no_directory:
      log.begin()
          ->text("game: not started, the directory of ")
          .quoted(args.path)
          .text(" cannot be entered");
      log.write();
      return;
    case LaunchReport::no_program:
    case LaunchReport::not_started:
      // Nothing started, so every candidate that was passed over is listed, not just the refused
      // ones.
      log_passed_over(log, host, report, false);
      // The last candidate tried is in report.program and not in the list, so it gets its own line
      // in the same wording.
      if (report.result == LaunchReport::not_started) {
        l = log.begin();
        l->text("game: candidate ").value(report.program.path).text(" passed over: ");
        HostError why = report.ended.error;
        // A start can fail without a recorded error. The kind is then set to other on this copy,
        // which makes passed_over_why write "failed: ".
        if (!why.failed()) why.kind = HostError::other;
        passed_over_why(*l, host, why);
        log.write();
      }
      log.begin()
          ->text("game: not started, no candidate of ")
          .quoted(args.path)
          .text(" could be started");
      log.write();
      return;
    // Spelled out with no default, so that a compiler which checks switches over enums can point
    // here when a result is added.
    case LaunchReport::started:
    case LaunchReport::bad_runner:
    case LaunchReport::runner_not_found:
    case LaunchReport::bad_runner_log:
    case LaunchReport::bridge_failed:
    case LaunchReport::runner_log_failed:
    case LaunchReport::can_start:
      return;  // logged above, only through a runner, or only in a check
  }
}

// Separates three cases: no file, a file refused as not trusted, and one that could not be opened.
// found has to be tested first, as report.place names a file only when there was one. The heading
// is left to the caller.
void config_unopened(LogLine& line, Host& host, const SourceReport& report) {
  if (!report.found) {
    HostDirectory here;
    line.text("missing in ").value(host.find_directory("", here) ? here.path : "");
  } else if (report.error.kind == HostError::untrusted) {
    reason(line.value(report.place.path).text(" refused, not trusted: "), host, report.error);
  } else {
    reason(line.value(report.place.path).text(" cannot be opened: "), host, report.error);
  }
}

void log_config(EventLog& log, Host& host, const SourceReport& report) {
  LogLine* l = log.begin();
  if (!l) return;
  if (report.opened)
    l->text("zentu.cfg: read ").value(report.place.path);
  else
    config_unopened(l->text("zentu.cfg: "), host, report);
  log.write();
}

namespace {

// After the second bulletin of a standings file: where its listing was cut.
void log_listing_cut(EventLog& log, const OutputReport& r, Output output) {
  // Both bulletins of a standings file come from the same listing, so the cut is told once, after
  // the one that matches job.ansi. An output that belongs to no standings job matches nothing and
  // gets no line.
  if (r.cut == ListingCut::none) return;
  for (const StandingsJob& job : standings_jobs) {
    if (job.ansi != output) continue;
    LogLine* l = log.begin();
    l->text("listing ").text(job.source).text(": ends ");
    // none has returned above, so what is not a NUL byte is the limit on rows.
    if (r.cut == ListingCut::nul_byte)
      l->text("at record ").number(r.cut_record).text(", which holds a NUL byte");
    else
      l->text("after ").number(max_listing_rows).text(" rows");
    l->text("; the rest of the file is not read");
    log.write();
  }
}

}  // namespace

// reports and output_rows are read with the same index, so their orders must agree; the array
// reference fixes the length at output_count. Each output that was reached gets one line, and a
// listing that was cut adds another.
void log_outputs(EventLog& log, Host& host, const OutputReport (&reports)[output_count],
                 const InterfaceConfig& config) {
  if (!log.on()) return;
  // The name of the bulletin that stopped the run, or null as long as none has.
  const char* stopped_at = nullptr;
  for (int i = 0; i < output_count; ++i) {
    const OutputReport& r = reports[i];
    const OutputRow& o = output_rows[i];
    const bool note = output_appended(o.output);
    const char* const name = output_name(o.output);
    const int config_line = output_config_line(o.output);
    // Outputs after a stop are passed over in silence, except the appended note, which tells the
    // bulletin that kept it from being written. This needs the note to come after the bulletins in
    // output_rows, so that stopped_at is set by then.
    if (r.what == OutputReport::not_reached) {
      if (note && stopped_at) {
        log.begin()->text("note: not appended, the run stopped at bulletin ").text(stopped_at);
        log.write();
      }
      continue;
    }
    LogLine* l = log.begin();
    if (note)
      l->text("note: ");
    else
      l->text("bulletin ").text(name).text(": ");
    switch (r.what) {
      case OutputReport::written:
        l->text(note ? "appended to " : "written ")
            .value(r.place.path)
            .text(", ")
            .number(static_cast<long long>(r.bytes))
            .text(" bytes");
        break;
      case OutputReport::not_fresh:
        l->text("not fresh, ").text(o.source).text(" is ").number(r.age).text(" seconds old");
        break;
      case OutputReport::source_missing:
        // With an error the source was placed but could not be opened, so its path and the reason
        // are told; without one it simply was not there.
        if (r.error.failed())
          reason(l->text("source ").value(r.place.path).text(" cannot be opened: "), host, r.error);
        else
          l->text("source ").text(o.source).text(" missing");
        break;
      case OutputReport::switched_off:
        l->text("switched off by zentu.cfg line ").number(config_line);
        break;
      case OutputReport::failed:
        l->text("failed, zentu.cfg line ").number(config_line).text(", ");
        // If the directory is at fault its own path is named, since the file's path would point
        // the reader to the wrong thing.
        if (r.directory_unwritable)
          l->text("directory ").value(r.trouble.tried).text(" may not be written: ");
        else
          l->value(r.place.path).text(": ");
        reason(*l, host, r.error);
        stopped_at = name;
        break;
      // The directory was not entered, so there is no place to show and the path is quoted as the
      // configuration gives it. trouble_detail then tells what was wrong with it.
      case OutputReport::no_directory:
        l->text("failed, zentu.cfg line ")
            .number(config_line)
            .text(", ")
            .quoted(output_path(config, o.output))
            .text(": directory cannot be entered");
        trouble_detail(*l, host, r.trouble);
        stopped_at = name;
        break;
      case OutputReport::not_reached:
        break;
    }
    log.write();
    log_listing_cut(log, r, o.output);
  }
}

// web.on() is tested before web.setting is dereferenced. The first line tells the directory, or
// the setting's text if it names none; then each file that was reached gets a line.
void log_web(EventLog& log, Host& host, const WebOutputs& web) {
  if (!log.on() || !web.on()) return;
  const WebSetting& setting = *web.setting;
  LogLine* l = log.begin();
  l->text("web: ");
  if (setting.usable)
    l->text("directory ").value(setting.dir.path);
  else
    l->text(web_setting).text(" ").quoted_value(setting.value).text(" names no directory");
  log.write();
  for (int i = 0; i < web_file_count; ++i) {
    const OutputReport& r = web.reports[i];
    // Two files in a row share one source: files 0 and 1 belong to job 0, files 2 and 3 to job 1.
    // The order of the web files must keep this pairing.
    const char* source = web_jobs[i / 2].source;
    if (r.what == OutputReport::not_reached) continue;
    l = log.begin();
    l->text("web ").text(web_file_name(i)).text(": ");
    switch (r.what) {
      case OutputReport::written:
        l->text("written ").value(r.place.path).text(", ");
        l->number(static_cast<long long>(r.bytes)).text(" bytes");
        break;
      case OutputReport::not_fresh:
        l->text("not fresh, ").text(source).text(" is ").number(r.age).text(" seconds old");
        break;
      case OutputReport::source_missing:
        l->text("source ").text(source).text(" missing or not opened");
        break;
      case OutputReport::failed:
      case OutputReport::no_directory:
        l->text("failed, ");
        // Chooses what to blame before the reason: the directory that cannot be written, the
        // setting when it is not usable, or else the file itself.
        if (r.directory_unwritable)
          l->text("directory ").value(r.trouble.tried).text(" may not be written: ");
        else if (!setting.usable)
          l->text(web_setting).text(" ").value(r.place.path).text(": ");
        else
          l->value(r.place.path).text(": ");
        reason(*l, host, r.error);
        break;
      case OutputReport::switched_off:
      case OutputReport::not_reached:
        break;
    }
    log.write();
  }
}

// Says the same as log_launch does for no_directory, but adds the detail, as it is given the
// trouble.
void log_game_directory(EventLog& log, Host& host, const LaunchArgs& args,
                        const EnterTrouble& trouble) {
  LogLine* l = log.begin();
  if (!l) return;
  l->text("game: not started, the directory of ").quoted(args.path).text(" cannot be entered");
  trouble_detail(*l, host, trouble);
  log.write();
}

// shown is a view passed by value, so cutting it here leaves the caller's text as it was.
void log_stop(EventLog& log, std::string_view shown) {
  LogLine* l = log.begin();
  if (!l) return;
  // Takes off one line end: the incorrect-path message is logged up to its full stop. The test for
  // empty comes first because back() on an empty view is undefined.
  if (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
  l->text("stop: shown to the caller ").quoted(shown);
  log.write();
}

// States the accepted range and the default from the same constants as the setting, so the text
// follows when they change. A null value is shown as empty text.
void bad_linger(LogLine& l, const char* value) {
  l.text(linger_setting_name).text(" ").quoted(value ? value : "");
  l.text(" is no whole number of seconds from 0 to ").number(linger_max_seconds);
  l.text(", the default ").number(linger_default_seconds).text(" holds");
}

void log_bad_linger(EventLog& log, const char* value) {
  LogLine* l = log.begin();
  if (!l) return;
  bad_linger(l->text("stop: "), value);
  log.write();
}

// outside selects how the saved location is written: as a value, like the host paths in this log,
// or quoted, like the caller's path.
void log_restore(EventLog& log, Host& host, const char* saved, bool outside,
                 const EnterTrouble& trouble) {
  LogLine* l = log.begin();
  if (!l) return;
  l->text("restore: ");
  if (outside)
    l->value(saved);
  else
    l->quoted(saved);
  l->text(" cannot be entered");
  trouble_detail(*l, host, trouble);
  log.write();
}

// To be called before the run's files are closed, as end_run promises for both the stop and the
// code.
void log_exit(EventLog& log, int code) {
  if (LogLine* l = log.begin()) {
    l->text("exit: code ").number(code);
    log.write();
  }
}

}  // namespace zentu
