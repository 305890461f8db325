// The set-up report.
#include "run/check_report.hpp"

#include <cstring>

#include "config/door32_name.hpp"
#include "config/drop_file_first_line.hpp"
#include "config/drop_file_name.hpp"
#include "config/interface_config.hpp"
#include "config/linger_setting.hpp"
#include "run/event_log.hpp"
#include "run/file_places.hpp"
#include "run/freshness.hpp"
#include "run/game_launch.hpp"
#include "run/run_end.hpp"
#include "run/run_events.hpp"
#include "run/source_file.hpp"
#include "run/steps.hpp"
#include "run/web_files.hpp"
#include "text/ascii_case.hpp"
#include "text/drive_letter.hpp"
#include "text/log_line.hpp"

namespace zentu {
namespace {

// The report's text, shown as the log shows it (LogLine): each piece goes
// to the screen as soon as it is built.
class Report {
 public:
  explicit Report(Host& host) : host_(host) {
    line_.begin_bare();
    line_.set_host_text(host_texts_in_cp437 ? TextKind::dos : TextKind::utf8);
  }
  Report& text(std::string_view t) { return out(line_.text(t)); }
  // A host's text (a path), DOS text, DOS text in quotes, a host's text in
  // quotes.
  Report& value(std::string_view v) { return out(line_.value(v)); }
  Report& dos(std::string_view v) { return out(line_.dos(v)); }
  Report& quoted(std::string_view v) { return out(line_.quoted(v)); }
  Report& quoted_value(std::string_view v) { return out(line_.quoted_value(v)); }
  Report& number(long long n) { return out(line_.number(n)); }
  // Text built by a writer shared with the log.
  template <typename Write>
  Report& with(Write write) {
    write(line_);
    return out(line_);
  }
  Report& problem() {
    ++problems;
    return text("PROBLEM: ");
  }
  int problems = 0;

 private:
  Report& out(LogLine& line) {
    const std::string_view piece = line.take();
    host_.write_console(piece.data(), piece.size());
    return *this;
  }
  Host& host_;
  LogLine line_;
};

void reason_text(LogLine& line, Host& host, const HostError& error) {
  char text[256];
  host.error_text(error, text, sizeof text);
  line.value(text);
}

// ZENTU_LOG and ZENTU_RUNNER_LOG, when set: whether each can be appended
// to (nothing is created).
void log_files(Host& host, Report& r) {
  for (const char* setting : {log_setting, runner_log_setting}) {
    const char* value = host.environment(setting);
    if (value == nullptr || value[0] == '\0') continue;
    Place place;
    HostError why{HostError::missing, 0};
    const bool placed = host.host_file_place(value, place);
    if (placed) why = host.may_append(place);
    r.text(setting).text(": ").value(placed ? place.path : value);
    if (!why.failed()) {
      r.text(", can be appended to\n");
      continue;
    }
    r.text("\n");
    r.problem().text(setting).text(" ").value(placed ? place.path : value);
    r.text(" cannot be appended to: ").with([&](LogLine& l) { reason_text(l, host, why); });
    r.text("\n");
  }
}

// ZENTU_WEB, when set: its directory and, for each web file, whether the
// run could replace it there (nothing is created).
void web_files(Host& host, Report& r) {
  WebSetting web;
  read_web_setting(host, web);
  if (web.value == nullptr) return;
  if (!web.usable) {
    r.text(web_setting).text(": ").value(web.value).text(", no directory\n");
    r.problem().text(web_setting).text(" ").value(web.value).text(" names no directory\n");
    return;
  }
  const HostError writable = host.may_write_directory(web.dir);
  r.text(web_setting).text(": ").value(web.dir.path);
  if (writable.failed()) {
    r.text(", directory may not be written\n");
    r.problem().text(web_setting).text(" directory ").value(web.dir.path);
    r.text(" may not be written: ").with([&](LogLine& l) { reason_text(l, host, writable); });
    r.text("\n");
    return;
  }
  r.text(", directory writable\n");
  for (int i = 0; i < web_file_count; ++i) {
    const char* name = web_file_name(i);
    Place place;
    const bool exists = host.find_entry(web.dir, name, EntryKind::any, place);
    if (!exists && !host.place_as_given(web.dir, name, place)) continue;
    r.text("  ").text(name).text(" -> ").value(place.path);
    const HostError why = host.may_replace(place);
    if (!why.failed()) {
      r.text(exists ? ", file exists\n" : ", no file yet\n");
      continue;
    }
    r.text(", cannot be replaced\n");
    r.problem().text("web file ").value(place.path).text(" cannot be replaced: ");
    r.with([&](LogLine& l) { reason_text(l, host, why); }).text("\n");
  }
}

void drives(Host& host, Report& r) {
  r.text("drives:");
  bool first = true;
  for (int d = 1; d <= drive_count; ++d) {
    const char root[] = {drive_letter(d), ':', '\\', '\0'};
    HostDirectory dir;
    if (!host.find_directory(root, dir)) continue;
    // A drive's root on a drive-letter host ("C:") as the system spells it: "C:\".
    const std::string_view path(dir.path);
    const bool bare_drive = path.size() == 2 && path[1] == ':';
    r.text(first ? " " : ", ").text(std::string_view(root, 2)).text(" ").value(path);
    if (bare_drive) r.text("\\");
    first = false;
  }
  r.text("\n");
}

// A line of the drop file, read as the intake reads it, without its line
// end ("" past the end).
std::string_view next_line(TextReader& reader, char (&buf)[drop_line_limit]) {
  std::size_t n = reader.read_cut_line(buf, sizeof buf);
  while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) --n;
  return std::string_view(buf, n);
}

// Line 2 of the drop file read (a DOOR32.SYS: the socket handle), "" when
// it cannot be read again.
std::string_view door32_handle_line(Host& host, const CallerReport& c,
                                    char (&line)[drop_line_limit]) {
  SourceFile file(host);
  if (!file.open_at(c.file)) return {};
  char first[drop_line_limit];
  next_line(file.reader, first);
  const std::string_view second = next_line(file.reader, line);
  file.close();
  return second;
}

template <std::size_t C>
void drop_value(Report& r, const char* name, const DropValue<C>& v, const char* passed) {
  r.text(name).text(" ").quoted(passed);
  if (v.complete && std::strcmp(v.read, passed) != 0) r.text(" (read ").quoted(v.read).text(")");
}

// The caller's words masked, as read and as passed.
void masked(Report& r, const LaunchArgs& args) {
  if (args.masked_count == 0) return;
  r.text("masked: ").with([&](LogLine& l) { masked_words(l, args); }).text("\n");
}

// missing_is_warning: a drop file that is not there (or cannot be opened)
// is a warning, the rest being checked without it.
void caller(Host& host, Report& r, const CallerReport& c, const LaunchArgs& args,
            bool missing_is_warning) {
  if (c.form == CallerReport::command_line) {
    r.text("drop file: not read in the command-line form");
    if (c.drop_file_ignored) r.text(", --drop-file ignored");
    r.text("\n");
    masked(r, args);
    return;
  }
  if (c.form != CallerReport::drop_file) {
    if (c.usage == CallerReport::too_few_arguments)
      r.text("drop file: ")
          .value(c.file.path)
          .text(", read as ")
          .text(kind_name(c.kind))
          .text("\n");
    else if (c.usage == CallerReport::drop_file_unopened && c.open_error.failed())
      r.text("drop file: ").value(c.file.path).text("\n");
    else if (c.usage == CallerReport::drop_file_unopened && !c.looked_in_directory)
      r.text("drop file: ").value(c.file.path).text("\n");
    else if (!c.looked_in_directory && c.named != nullptr)
      r.text("drop file: ").value(c.named).text("\n");
    else
      r.text("drop file: none in ").value(c.directory.path).text("\n");
    // One that is there but cannot be opened is a problem all the same.
    if (missing_is_warning && c.usage == CallerReport::no_drop_file) {
      r.text("WARNING: ")
          .with([&](LogLine& l) { usage_reason(l, host, c); })
          .text(
              ": some BBS packages delete it after each run; the rest is checked with empty "
              "caller values\n");
      return;
    }
    r.problem().with([&](LogLine& l) { usage_reason(l, host, c); }).text("\n");
    return;
  }
  r.text("drop file: ").value(c.file.path).text(", read as ").text(kind_name(c.kind)).text("\n");
  r.text("  ");
  drop_value(r, "port", c.fields.port, args.port);
  r.text(", ");
  drop_value(r, "baud", c.fields.baud, args.baud);
  r.text(", ");
  drop_value(r, "time", c.fields.time, args.time);
  r.text(", ");
  drop_value(r, "first", c.fields.first, args.first);
  r.text(", last ").quoted(args.last).text(", extra ").quoted(args.extra);
  if (c.kind != DropFileKind::door32_sys) {
    r.text("\n");
  } else if (args.socket[0] != '\0') {
    r.text(", socket ").text(args.socket).text("\n");
  } else if (std::string_view(c.fields.port.read) != "2") {
    r.text(", no socket (comm type not 2)\n");
  } else {
    char second[drop_line_limit];
    r.text(", no socket (line 2 ").quoted(door32_handle_line(host, c, second)).text(")\n");
  }
  if (c.socket_error.failed())
    r.text("  ")
        .with([&](LogLine& l) { socket_refusal(l, host, args, c.socket_error); })
        .text("\n");
  masked(r, args);
  if (args.any_zeroed())
    r.text("WARNING: ")
        .value(c.file.path)
        .text(": ")
        .with([&](LogLine& l) { zeroed_values(l, args); })
        .text("\n");
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// Minutes in a day: a DOOR32.SYS time left above it is in seconds.
constexpr long long minutes_in_a_day = 24 * 60;

// A drop file whose line 1 does not fit the kind it is read as is a
// problem (another kind of file read by mistake); warnings on a DOOR32.SYS
// line 2 that is no number (-1 is a BBS's "no socket"), on a local logon's
// port 0 and on a time left of more than a day.
void drop_file_content(Host& host, Report& r, const CallerReport& c, const LaunchArgs& args) {
  if (!first_line_fits(c.kind, c.fields.port.read))
    r.problem().with([&](LogLine& l) { first_line_mismatch(l, c); }).text("\n");
  if (c.kind != DropFileKind::door32_sys) return;
  char second[drop_line_limit];
  const std::string_view line2 = door32_handle_line(host, c, second);
  if (!all_digits(line2) && line2 != "-1") {
    r.text("WARNING: ").value(c.file.path).text(" is read as DOOR32.SYS, but its line 2 ");
    r.quoted(line2).text(" is not a number\n");
  }
  if (std::string_view(args.port) == "0")
    r.text("WARNING: DOOR32.SYS line 1 is 0, a local logon: the game receives port 0\n");
  const std::string_view minutes(c.fields.time.read);
  long long value = 0;
  if (all_digits(minutes) && minutes.size() < 12) {
    for (char ch : minutes) value = value * 10 + (ch - '0');
    if (value > minutes_in_a_day)
      r.text("WARNING: DOOR32.SYS gives ")
          .number(value)
          .text(
              " minutes left, more than a day: the BBS may write seconds there; the game "
              "receives the value as read\n");
  }
}

// One candidate's line, as the launch would take it.
void candidate_line(Host& host, Report& r, const CandidateLook& look, bool chosen) {
  r.text("  candidate ").value(look.path).text(": ");
  if (look.through_runner) {
    r.text(program_kind_text(look.kind)).text(", through ZENTU_RUNNER\n");
    return;
  }
  if (look.batch) r.text("a batch file, ");
  switch (look.why.kind) {
    case HostError::none:
      r.text(chosen ? "can be started" : "not looked at");
      break;
    case HostError::not_quotable:
      r.text("its path holds %, ! or a double quote");
      break;
    case HostError::missing:
      r.text("missing");
      break;
    case HostError::not_a_file:
      r.text("not a file");
      break;
    case HostError::not_executable:
    case HostError::denied:
      r.text("may not be executed");
      break;
    case HostError::untrusted: {
      char why[512];
      host.error_text(look.why, why, sizeof why);
      r.text("refused, not trusted: ").value(why);
      unsigned long owner = 0;
      unsigned long group = 0;
      if (host.owned_by_another_account(look.why, owner, group))
        r.text("\n    run as root: the door's own account (uid ")
            .number(static_cast<long long>(owner))
            .text(
                ") may find it sound; check as that account with the same arguments: setpriv "
                "--reuid=")
            .number(static_cast<long long>(owner))
            .text(" --regid=")
            .number(static_cast<long long>(group))
            .text(" --init-groups zentu --check ...");
      break;
    }
    case HostError::too_long:
      r.text("path too long to start");
      break;
    default:
      r.text("not a program this host can execute");
      if (is_dos_program(look.kind)) r.text(" (a DOS program; ZENTU_RUNNER is not set)");
      break;
  }
  r.text("\n");
}

// The runner's line under its DOS program, or the problem that stops it.
void runner_lines(Host& host, Report& r, const LaunchReport& report) {
  const RunnerCommand& argv = report.runner_argv;
  switch (report.result) {
    case LaunchReport::can_start:
      r.text(report.runner_batch ? "    runner, a batch file:" : "    runner:");
      for (std::size_t i = 0; i < argv.count; ++i) r.text(" ").quoted_value(argv.argv[i]);
      r.text("\n");
      if (report.runner_tail_fit.changed > 0)
        r.text("    runner's {tail}: ")
            .with([&](LogLine& l) { tail_fit_note(l, report.runner_tail_fit); })
            .text("\n");
      if (!report.serial) {
        r.text("    serial bridge: not asked for (no {serial} or {port})\n");
      } else if (!report.bridge_error.failed()) {
        r.text(
             "    serial bridge: asked for; a loopback port can be listened on and the "
             "configuration made (")
            .text(host.serial_bridge_configuration_kind())
            .text(")\n");
      } else {
        char why[256];
        host.error_text(report.bridge_error, why, sizeof why);
        r.problem()
            .text("the game cannot be started: the serial bridge cannot be opened: ")
            .value(why)
            .text("\n");
      }
      if (const char* as_root = host.privileged_runner_warning(argv.argv, argv.count))
        r.text("WARNING: ").text(as_root).text("\n");
      return;
    case LaunchReport::bridge_failed:
      r.problem().text("the game cannot be started: ");
      if (report.bridge_absent != nullptr) r.text(report.bridge_absent);
      r.text("\n");
      return;
    case LaunchReport::bad_runner:
      r.problem()
          .text("the game cannot be started: ZENTU_RUNNER: ")
          .text(runner_problem_text(report.runner_problem))
          .text("\n");
      return;
    case LaunchReport::runner_not_found:
      r.problem()
          .text("the game cannot be started: the runner ")
          .quoted_value(argv.count ? argv.argv[0] : "")
          .text(" is no absolute path and is not found on PATH\n");
      return;
    case LaunchReport::bad_runner_log:
      r.problem().text(
          "the game cannot be started: ZENTU_RUNNER_LOG names no file that can be "
          "placed\n");
      return;
    case LaunchReport::not_started: {
      char why[512];
      host.error_text(report.ended.error, why, sizeof why);
      r.problem()
          .text("the game cannot be started: the runner ")
          .quoted(argv.count ? argv.argv[0] : "")
          .text(": ")
          .value(why)
          .text("\n");
      return;
    }
    default:
      return;
  }
}

// Why the current directory is not reached as the run reaches files in it
// (a link it does not follow on the way); none when it is.
HostError refused_here(Host& host) {
  HostDirectory here;
  if (!host.find_directory("", here)) return {};
  const HostError why = host.may_write_directory(here);
  return why.kind == HostError::untrusted ? why : HostError{};
}

// The game's line, its candidates and whether it can be started, as the
// launch would find them (check_game_launch: nothing started).
void game(Host& host, Report& r, const LaunchArgs& args, const RunnerSetting& runner) {
  CommandTail tail;
  const std::size_t n = build_command_tail(args, tail);
  LaunchReport report = check_game_launch(host, args, runner);
  // The words as passed: a batch file's from its masked tail.
  const bool batch = report.result == LaunchReport::can_start && report.batch;
  ProgramArgv argv;
  const bool fits =
      split_tail(batch ? std::string_view(report.batch_tail) : std::string_view(tail, n), "", argv);
  if (fits) {
    r.text("the game would receive:");
    for (std::size_t i = 1; i < argv.count; ++i) r.text(" ").quoted(argv.argv[i]);
    r.text("\n");
  }
  r.text("game: ").quoted(args.path).text("\n");
  if (report.result == LaunchReport::tail_too_long) {
    // The candidates all the same, as they would be with a tail that fits.
    HostDirectory here;
    if (host.find_directory("", here))
      report = launch_program(host, args.path, "", here, runner, LaunchMode::check);
  }
  // Behind a link the run does not follow nothing is told, not even what
  // is missing there.
  const HostError behind = refused_here(host);
  for (std::size_t i = 0; i < report.looked_count; ++i) {
    CandidateLook look = report.looked[i];
    if (behind.failed() && look.why.kind == HostError::missing) look.why = behind;
    const bool chosen = report.result == LaunchReport::can_start &&
                        std::string_view(look.path) == report.program.path;
    candidate_line(host, r, look, chosen);
    if (look.through_runner) runner_lines(host, r, report);
    if (chosen) break;
  }
  if (!fits) {
    r.problem()
        .text("the game cannot be started: the command tail has ")
        .number(static_cast<long long>(n))
        .text(" characters, at most ")
        .number(command_tail_limit)
        .text(" fit\n");
  } else if (report.result == LaunchReport::no_program ||
             report.result == LaunchReport::no_directory) {
    r.problem()
        .text("the game cannot be started: no candidate of ")
        .quoted(args.path)
        .text(" can be started\n");
  }
}

struct PathLine {
  const char* path = nullptr;
  bool off = false;
  bool entered = false;
  EnterTrouble trouble;  // when not entered
  Place place;
  HostDirectory dir;
  HostError writable;
  HostError unnamed;  // the host cannot give a file that name
  bool exists = false;
  // Why the run would not write the file there though the directory is
  // entered (a link not followed, a file of another kind, one it may not
  // replace or append to ...), and how the report words it.
  HostError refused;
  const char* refused_as = "refused";
  // Its text, taken at once: a host may keep the details of only the last
  // few reasons it gave.
  char refused_text[512] = {};
};

// Why the run would refuse the file at place: replaced (a bulletin), or
// appended to (the note: also opened as the run opens it, under the same
// rules, but for reading, so that nothing is written). as: how to word it.
HostError refusal(Host& host, const Place& place, bool appended, bool exists, const char** as) {
  const HostError why = appended ? host.may_append(place) : host.may_replace(place);
  if (why.failed() && exists && why.kind != HostError::untrusted)
    *as = appended ? "cannot be appended to" : "cannot be replaced";
  if (why.failed() || !appended || !exists) return why;
  const Opened o = host.open_read(place);
  if (o.file != no_file) {
    host.close(o.file);
    return {};
  }
  // Reading alone may be denied where appending is not.
  return o.error.kind == HostError::denied ? HostError{} : o.error;
}

void resolve(Host& host, Location& location, const char* path, bool appended, PathLine& out) {
  out.path = path;
  if (is_disabled_path(path)) {
    out.off = true;
    return;
  }
  if (!enter_location(host, location, path)) {
    explain_location(host, location, path, out.trouble);
    return;
  }
  out.entered = host.find_directory("", out.dir);
  if (!out.entered) return;
  out.unnamed = place_output(host, path_file_name(path), location.bare_file_name, out.place);
  if (out.unnamed.failed()) return;
  out.writable = host.may_write_directory(out.dir);
  // Nothing behind a link that is not followed is told.
  if (out.writable.kind == HostError::untrusted) {
    out.refused = out.writable;
    host.error_text(out.refused, out.refused_text, sizeof out.refused_text);
    return;
  }
  Place found;
  out.exists = host.find_entry(out.dir, location.bare_file_name, EntryKind::any, found);
  out.refused = refusal(host, out.place, appended, out.exists, &out.refused_as);
  if (out.refused.failed()) host.error_text(out.refused, out.refused_text, sizeof out.refused_text);
}

// Two outputs on one file: the second one written replaces the first (or
// the note is appended to a bulletin). Names are found case-blind, so case
// does not tell files apart.
void same_file_warnings(Report& r, const PathLine (&lines)[output_count]) {
  for (int a = 4; a <= 11; ++a) {
    const OutputRow* one = output_on_line(a);
    if (one == nullptr) continue;
    const PathLine& first = lines[static_cast<int>(one->output)];
    if (!first.entered || first.unnamed.failed()) continue;
    for (int b = a + 1; b <= 11; ++b) {
      const OutputRow* other = output_on_line(b);
      if (other == nullptr) continue;
      const PathLine& second = lines[static_cast<int>(other->output)];
      if (!second.entered || second.unnamed.failed()) continue;
      if (!same_ignoring_case(first.place.path, second.place.path)) continue;
      r.text("WARNING: zentu.cfg lines ")
          .number(a)
          .text(" and ")
          .number(b)
          .text(" name the same file ")
          .value(first.place.path)
          .text("\n");
    }
  }
}

void config_lines(Host& host, Report& r, Location& location, const LaunchArgs& args,
                  const InterfaceConfig& c) {
  // Each path resolved in the run's order, as if every source were fresh:
  // the run is back in the game's directory for each standings file.
  PathLine lines[output_count];
  const char* source = output_rows[0].source;
  for (const OutputRow& row : output_rows) {
    if (row.source[0] != '\0' && std::strcmp(row.source, source) != 0) {
      enter_location(host, location, args.path);
      source = row.source;
    }
    resolve(host, location, c.*row.path, row.output == Output::note,
            lines[static_cast<int>(row.output)]);
  }

  r.text("  line 1 (unused)\n");
  r.text("  line 2 (system name): ").quoted(c.system_name).text("\n");
  r.text("  line 3 (sysop name): ").quoted(c.sysop_name).text("\n");
  for (int n = 4; n <= 11; ++n) {
    const OutputRow* row = output_on_line(n);
    if (row == nullptr) {
      r.text("  line 5 (note text): ").quoted(c.note_text).text("\n");
      continue;
    }
    const Output o = row->output;
    const PathLine& p = lines[static_cast<int>(o)];
    r.text("  line ").number(n).text(" (").text(output_name(o)).text("): ").quoted(p.path);
    if (p.off) {
      r.text(", switched off\n");
      continue;
    }
    if (!p.entered) {
      r.text(" -> directory cannot be entered\n");
      r.problem()
          .text(output_name(o))
          .text(" (zentu.cfg line ")
          .number(n)
          .text("): directory of ")
          .quoted(p.path)
          .text(" cannot be entered")
          .with([&](LogLine& l) { trouble_detail(l, host, p.trouble); })
          .text("\n");
      continue;
    }
    // A file the run could not open there: its line, and the problem.
    const auto cannot_use = [&](const char* what, const char* why) {
      r.text(" -> ").value(p.place.path).text(", ").text(what).text(": ").value(why).text("\n");
      r.problem()
          .text(output_name(o))
          .text(" (zentu.cfg line ")
          .number(n)
          .text("): ")
          .value(p.place.path)
          .text(" ")
          .text(what)
          .text(": ")
          .value(why)
          .text("\n");
    };
    if (p.unnamed.failed()) {
      char why[256];
      host.error_text(p.unnamed, why, sizeof why);
      cannot_use("cannot be opened", why);
      continue;
    }
    if (p.refused.failed()) {
      cannot_use(p.refused_as, p.refused_text);
      continue;
    }
    r.text(" -> ")
        .value(p.place.path)
        .text(p.writable.failed() ? ", directory may not be written" : ", directory writable")
        .text(p.exists ? ", file exists\n" : ", no file yet\n");
    if (p.writable.failed())
      r.problem()
          .text(output_name(o))
          .text(" (zentu.cfg line ")
          .number(n)
          .text("): directory ")
          .value(p.dir.path)
          .text(" may not be written\n");
  }
  r.text("  line 12 (bulletin start text): ").quoted(c.bulletin_start_text).text("\n");
  r.text("  line 13 (bulletin end text): ").quoted(c.bulletin_end_text).text("\n");
  same_file_warnings(r, lines);
}

void sources(Host& host, Report& r, Location& location, const LaunchArgs& args) {
  r.text("sources:\n");
  if (!enter_location(host, location, args.path)) return;
  const HostError behind = refused_here(host);
  for (const char* name : {"kdv.cfg", "winners.kdv", "winners.top"}) {
    Place place;
    r.text("  ").text(name).text(": ");
    if (behind.failed()) {
      char why[512];
      host.error_text(behind, why, sizeof why);
      r.text("refused: ").value(why).text("\n");
      continue;
    }
    if (!place_to_read(host, name, place)) {
      r.text("missing\n");
      continue;
    }
    // Opened as the run opens it: a source it may not read is no source.
    const Opened o = host.open_read(place);
    if (o.file == no_file) {
      char why[512];
      host.error_text(o.error, why, sizeof why);
      r.value(place.path).text(", refused: ").value(why).text("\n");
      continue;
    }
    host.close(o.file);
    const Freshness f = is_fresh(host, place);
    r.value(place.path)
        .text(", ")
        .number(f.age)
        .text(" seconds old, ")
        .text(f.fresh ? "fresh" : "stale")
        .text(" (window ")
        .number(freshness_window)
        .text(" seconds)\n");
  }
}

}  // namespace

int run_check(Host& host, const Options& options, int argc, const char* const* argv) {
  Report r(host);
  if (host.drive_map_problem() != nullptr) return end_run(host, nullptr, Stop::drive_map);
  drives(host, r);
  HostDirectory start;
  if (!host.find_directory("", start)) return end_run(host, nullptr, Stop::no_directory);
  r.text("start: ").value(start.path);
  r.text(host.current_drive() == 0 ? ", outside every mapped drive\n" : "\n");
  if (const char* absent = host.posix_rules_absent()) r.text("trust: ").text(absent).text("\n");

  LaunchArgs args;
  CallerReport c;
  const Stop caller_stop = take_caller_data(host, options, argc, argv, args, c);
  // Without a drop file the rest is checked all the same: some BBS
  // packages delete it after each run.
  const int positional = positional_count(options, argc);
  const bool no_drop_file = caller_stop == Stop::long_usage && positional >= 1;
  caller(host, r, c, args, no_drop_file);
  if (c.form == CallerReport::drop_file) drop_file_content(host, r, c, args);
  if (door32_name_of(host.environment(door32_name_setting)).bad)
    r.text("WARNING: ")
        .with([&](LogLine& l) { bad_door32_name(l, host.environment(door32_name_setting)); })
        .text("\n");
  if (linger_setting_of(host.environment(linger_setting_name)).bad)
    r.text("WARNING: ")
        .with([&](LogLine& l) { bad_linger(l, host.environment(linger_setting_name)); })
        .text("\n");
  if (c.both_present)
    r.text("WARNING: both DOOR.SYS and DOOR32.SYS in ")
        .value(c.directory.path)
        .text(", DOOR.SYS is read\n");
  if (host.privileged() && host.default_drive_map())
    r.text("WARNING: ").text(host.privileged_default_map_warning()).text("\n");
  if (no_drop_file) {
    const int given = positional < 2 ? positional : 2;
    args = intake_command_line(given + 1, argv + options.first_positional - 1);
  }
  if (caller_stop != Stop::none && !no_drop_file) {
    r.text("result: ").number(r.problems).text(r.problems == 1 ? " problem\n" : " problems\n");
    return end_run(host, nullptr, Stop::check_problems);
  }

  // The runner's log is a sysop's host path: resolved before any drive is entered.
  const RunnerSetting runner = runner_setting_of(host);
  log_files(host, r);
  web_files(host, r);
  Location location;
  if (!save_location(host, location)) return end_run(host, nullptr, Stop::no_directory);
  if (enter_location(host, location, args.path)) {
    game(host, r, args, runner);
    SourceFile config_file(host);
    HostDirectory here;
    host.find_directory("", here);
    const bool config_opened = config_file.open_trusted("zentu.cfg");
    if (!config_opened && config_file.error.kind != HostError::missing) {
      char why[512];
      host.error_text(config_file.error, why, sizeof why);
      r.text("zentu.cfg: ").value(config_file.place().path).text("\n");
      r.problem().text("zentu.cfg ").value(config_file.place().path);
      r.text(config_file.error.kind == HostError::untrusted ? " refused, not trusted: "
                                                            : " refused: ");
      r.value(why).text("\n");
    } else if (!config_opened) {
      r.text("zentu.cfg: missing in ").value(here.path).text("\n");
      r.problem().text("zentu.cfg missing in ").value(here.path).text("\n");
    } else {
      r.text("zentu.cfg: ").value(config_file.place().path).text("\n");
      const InterfaceConfig config = read_interface_lines(config_file.reader);
      config_file.close();
      config_lines(host, r, location, args, config);
    }
    sources(host, r, location, args);
  } else {
    EnterTrouble trouble;
    explain_location(host, location, args.path, trouble);
    r.text("game: ").quoted(args.path).text("\n");
    r.problem()
        .text("the game cannot be started: the directory of ")
        .quoted(args.path)
        .text(" cannot be entered")
        .with([&](LogLine& l) { trouble_detail(l, host, trouble); })
        .text("\n");
  }
  if (r.problems == 0) {
    r.text("result: sound\n");
    return end_run(host, &location, Stop::check_sound);
  }
  r.text("result: ").number(r.problems).text(r.problems == 1 ? " problem\n" : " problems\n");
  return end_run(host, &location, Stop::check_problems);
}

}  // namespace zentu
