// The set-up report.
#include "run/check_report.hpp"

#include <cstring>

#include "config/door32_name.hpp"
#include "config/drop_file_first_line.hpp"
#include "config/drop_file_kinds.hpp"
#include "config/drop_file_name.hpp"
#include "config/interface_config.hpp"
#include "config/interface_layout.hpp"
#include "config/linger_setting.hpp"
#include "run/drive_report.hpp"
#include "run/event_log.hpp"
#include "run/freshness.hpp"
#include "run/game_launch.hpp"
#include "run/output_place.hpp"
#include "run/output_steps.hpp"
#include "run/run_end.hpp"
#include "run/run_events.hpp"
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
  // The kind of host text is set before the first piece is built, so paths reach the screen in the
  // encoding this host uses: CP437 or UTF-8.
  explicit Report(Host& host) : host_(host) {
    line_.begin_bare();
    line_.set_host_text(host_texts_in_cp437 ? TextKind::dos : TextKind::utf8);
  }
  // The writers return the report itself, so calls chain. Each piece is on the console before the
  // next call runs, so one output line may be put together over several statements and branches,
  // as long as some branch ends it with a newline.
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
    // The writer fills the same line_ the other calls use, and out() then takes what it left
    // there. That is how the log's own wordings are shown here without being written twice.
    write(line_);
    return out(line_);
  }
  // Begins a problem line and counts it, so one call stands for one problem whatever is chained
  // after it. Warnings go through text() and stay uncounted. The caller must have ended the line
  // before.
  Report& problem() {
    ++problems;
    return text("PROBLEM: ");
  }
  // Read by run_check at its end: zero makes the set-up sound, anything else decides the result
  // line and the stop.
  int problems = 0;

 private:
  Report& out(LogLine& line) {
    // The piece is only a view and owns no text, so it is written out before line_ is used for the
    // next one.
    const std::string_view piece = line.take();
    host_.write_console(piece.data(), piece.size());
    return *this;
  }
  Host& host_;
  LogLine line_;
};

// ZENTU_LOG and ZENTU_RUNNER_LOG, when set: whether each can be appended
// to (nothing is created).
void log_files(Host& host, Report& r) {
  for (const char* setting : {log_setting, runner_log_setting}) {
    const char* value = host.environment(setting);
    // A setting that is empty counts as unset: it gets neither a line nor a problem.
    if (value == nullptr || value[0] == '\0') continue;
    LogFileReport log;
    resolve_log_file(host, value, ResolveMode::check, log);
    const bool placed = log.placed;
    const Place& place = log.place;
    const HostError why = log.refused;
    // The path is known only when the file could be placed; otherwise the setting's own value is
    // shown, so that the line still names something the sysop typed.
    r.text(setting).text(": ").value(placed ? place.path : value);
    if (!why.failed()) {
      r.text(", can be appended to\n");
      continue;
    }
    // The plain line ends without a verdict, and the problem line repeats the setting with the
    // reason. It counts, so a log that cannot be appended to keeps the result from being sound.
    r.text("\n");
    r.problem().text(setting).text(" ").value(placed ? place.path : value);
    r.text(" cannot be appended to: ").with([&](LogLine& l) { reason(l, host, why); });
    r.text("\n");
  }
}

// ZENTU_WEB, when set: its directory and, for each web file, whether the
// run could replace it there (nothing is created).
void web_files(Host& host, Report& r) {
  WebSetting web;
  read_web_setting(host, web);
  if (web.value == nullptr) return;
  // The checks go from the outside in: the setting, then its directory, then the files. The first
  // failure is reported as one problem and ends the function, since the later checks depend on it.
  if (!web.usable) {
    r.text(web_setting).text(": ").value(web.value).text(", no directory\n");
    r.problem().text(web_setting).text(" ").value(web.value).text(" names no directory\n");
    return;
  }
  WebCheck checked;
  check_web_files(host, web, checked);
  const HostError& writable = checked.writable;
  r.text(web_setting).text(": ").value(web.dir.path);
  // A directory that may not be written stands for its files: they are not listed, so the one
  // cause is counted once and not again for each file.
  if (writable.failed()) {
    r.text(", directory may not be written\n");
    r.problem().text(web_setting).text(" directory ").value(web.dir.path);
    r.text(" may not be written: ").with([&](LogLine& l) { reason(l, host, writable); });
    r.text("\n");
    return;
  }
  r.text(", directory writable\n");
  for (int i = 0; i < web_file_count; ++i) {
    const OutputPlace& file = checked.files[i];
    if (file.unnamed.failed()) continue;
    r.text("  ").text(web_file_name(i)).text(" -> ").value(file.place.path);
    // Whether the file exists changes only the wording; both cases are in order.
    if (!file.refused.failed()) {
      r.text(file.exists ? ", file exists\n" : ", no file yet\n");
      continue;
    }
    r.text(", cannot be replaced\n");
    r.problem().text("web file ").value(file.place.path).text(" cannot be replaced: ");
    r.value(file.refused_text).text("\n");
  }
}

// Each mapped drive and its root; a drive-letter host's bare drive ("C:")
// as the system spells its root: "C:\\".
void drives(const DriveReport& report, Report& r) {
  // With C on /srv/c and D on /srv/d the line reads "drives: C: /srv/c, D: /srv/d". With no drive
  // mapped only "drives:" is left.
  r.text("drives:");
  for (int i = 0; i < report.count; ++i) {
    const DriveReport::Drive& drive = report.drives[i];
    // The closing zero is needed: the array becomes a string_view whose length is found by looking
    // for it.
    const char letter[] = {drive.letter, ':', '\0'};
    r.text(i == 0 ? " " : ", ").text(letter).text(" ").value(drive.root.path);
    if (drive.bare_drive) r.text("\\");
  }
  r.text("\n");
}

// Shows what the game is passed and, where it differs, what the drop file held. A value read as
// "38400" but passed as "19200" gives: baud "19200" (read "38400").
template <std::size_t C>
void drop_value(Report& r, const char* name, const DropValue<C>& v, const char* passed) {
  r.text(name).text(" ").quoted(passed);
  // The read text is compared and shown only when it was read complete; a partial one would look
  // like a difference that the file does not have.
  if (v.complete && std::strcmp(v.read, passed) != 0) r.text(" (read ").quoted(v.read).text(")");
}

// The caller's words masked, as read and as passed.
void masked(Report& r, const LaunchArgs& args) {
  if (args.masked_count == 0) return;
  r.text("masked: ").with([&](LogLine& l) { masked_words(l, args); }).text("\n");
}

// A drop file that is not there, the rest being checked without it, is a
// warning; one that cannot be opened is a problem all the same.
void caller(Host& host, Report& r, const CallerReport& c, const LaunchArgs& args) {
  // take_caller_data sets the form only where it succeeds, so there are three cases: the command
  // line, a usage stop (neither form), and a drop file that was read.
  if (c.form == CallerReport::command_line) {
    r.text("drop file: not read in the command-line form");
    if (c.drop_file_ignored) r.text(", --drop-file ignored");
    r.text("\n");
    masked(r, args);
    return;
  }
  if (c.form != CallerReport::drop_file) {
    // Which path is shown follows how far the lookup came. With too few arguments the file was
    // already open, so its kind is known too; a file that did not open is shown by its path; a
    // lookup that found nothing shows the name given or the directory searched.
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
    // Both tests are needed. checked_without_drop_file is also set for a file that is there but
    // does not open, and that one must go on to the counted problem below, though the rest is
    // still checked.
    if (c.checked_without_drop_file && c.usage == CallerReport::no_drop_file) {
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
  // These two are shown only as passed, with no read value to set beside them.
  r.text(", last ").quoted(args.last).text(", extra ").quoted(args.extra);
  // Kinds whose row has no socket handle end the line here, so a missing socket is not mentioned
  // for a file that could not give one.
  if (const DropFileKindRow* row = drop_file_kind(c.kind); row == nullptr || !row->socket_handle) {
    r.text("\n");
  } else if (args.socket[0] != '\0') {
    r.text(", socket ").text(args.socket).text("\n");
  } else if (std::string_view(c.fields.port.read) != "2") {
    r.text(", no socket (comm type not 2)\n");
  } else {
    r.text(", no socket (line 2 ").quoted(c.fields.handle_read).text(")\n");
  }
  // Set only when a handle was passed on and the host's check refused it. It is told as an
  // indented note and not counted as a problem.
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

// A drop file whose line 1 does not fit the kind it is read as is a
// problem (another kind of file read by mistake); the warnings its kind's
// row asks for are warnings, in the log's words.
void drop_file_content(Report& r, const CallerReport& c, const LaunchArgs& args) {
  if (!first_line_fits(c.kind, c.fields.port.read))
    r.problem().with([&](LogLine& l) { first_line_mismatch(l, c); }).text("\n");
  // The warnings come as one set of bits. Walking drop_warnings keeps their order fixed, and
  // several may be written for one file.
  const std::uint8_t warnings = drop_file_warnings(c, args);
  for (DropWarning w : drop_warnings)
    if (warnings & w)
      r.text("WARNING: ").with([&](LogLine& l) { drop_file_warning(l, c, w); }).text("\n");
}

// One candidate's line, as the launch would take it.
void candidate_line(Host& host, Report& r, const CandidateLook& look, bool chosen) {
  r.text("  candidate ").value(look.path).text(": ");
  // Nothing is said about starting it directly: game() calls runner_lines next, which tells
  // whether the runner can take it.
  if (look.through_runner) {
    r.text(program_kind_text(look.kind)).text(", through ZENTU_RUNNER\n");
    return;
  }
  if (look.batch) r.text("a batch file, ");
  switch (look.why.kind) {
    case HostError::none:
      // No reason against a candidate does not mean it was tried. Only the chosen one is known to
      // start; another without a reason was never reached.
      r.text(chosen ? "can be started" : "not looked at");
      break;
    case HostError::not_quotable:
      r.text("its path holds %, ! or a double quote");
      break;
    case HostError::missing:
    case HostError::not_a_file:
    case HostError::not_executable:
    case HostError::denied:
    case HostError::too_long:
      r.with([&](LogLine& l) { passed_over_why(l, host, look.why); });
      break;
    case HostError::untrusted: {
      r.text("refused, not trusted: ").with([&](LogLine& l) { reason(l, host, look.why); });
      unsigned long owner = 0;
      unsigned long group = 0;
      // The ids are filled in by the host when it answers true. With owner 1000 and group 100 the
      // advice reads "--reuid=1000 --regid=100", so the sysop can repeat the check as the account
      // that will run the door.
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
    default:
      r.text("not a program this host can execute");
      if (is_dos_program(look.kind)) r.text(" (a DOS program; ZENTU_RUNNER is not set)");
      break;
  }
  r.text("\n");
}

// The runner's line under its DOS program, or the problem that stops it.
void runner_lines(Host& host, Report& r, const LaunchReport& report) {
  // game() calls this only for a candidate that goes through the runner. Each case but the last
  // ends with at most one problem, so a failed launch is counted once.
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
      // The bridge's error means something only when a bridge was asked for, so the serial flag is
      // tested first.
      if (!report.serial) {
        r.text("    serial bridge: not asked for (no {serial} or {port})\n");
      } else if (!report.bridge_error.failed()) {
        r.text(
             "    serial bridge: asked for; a loopback port can be listened on and the "
             "configuration made (")
            .text(host.serial_bridge_configuration_kind())
            .text(")\n");
      } else {
        // can_start speaks of the runner alone. A bridge that was asked for but cannot be opened
        // still stops the game, so it is counted as a problem under that result.
        r.problem()
            .text("the game cannot be started: ")
            .with([&](LogLine& l) { bridge_unopened(l, host, report.bridge_error); })
            .text("\n");
      }
      // A null answer means there is nothing to warn about; otherwise the text is a warning and
      // leaves the count alone.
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
      // The command may hold no words at all, and then argv[0] must not be read; an empty name is
      // quoted in its place. The not_started case below does the same.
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
    case LaunchReport::not_started:
      r.problem()
          .text("the game cannot be started: the runner ")
          .quoted(argv.count ? argv.argv[0] : "")
          .text(": ")
          .with([&](LogLine& l) { reason(l, host, report.ended.error); })
          .text("\n");
      return;
    // The other results are not about the runner. game() itself reports no_program and
    // no_directory, after the last candidate.
    default:
      return;
  }
}

// The game's line, its candidates and whether it can be started, as the
// launch would find them (check_game_launch: nothing started).
void game(Host& host, Report& r, const LaunchArgs& args, const RunnerSetting& runner) {
  CommandTail tail;
  // The length is kept even when the tail is too long, since the problem below names it beside the
  // limit.
  const std::size_t n = build_command_tail(args, tail);
  const LaunchReport report = check_game_launch(host, args, runner);
  // The words as passed: a batch file's from its masked tail.
  const bool batch = report.tail_fits && report.result == LaunchReport::can_start && report.batch;
  ProgramArgv argv;
  const bool fits =
      split_tail(batch ? std::string_view(report.batch_tail) : std::string_view(tail, n), "", argv);
  if (fits) {
    r.text("the game would receive:");
    // Index 0 is the program's own place in an argv, so the words the game receives begin at 1.
    for (std::size_t i = 1; i < argv.count; ++i) r.text(" ").quoted(argv.argv[i]);
    r.text("\n");
  }
  r.text("game: ").quoted(args.path).text("\n");
  for (std::size_t i = 0; i < report.looked_count; ++i) {
    const CandidateLook& look = report.looked[i];
    // The chosen candidate is known by its path matching the launch's program, and only when the
    // launch can start; after a failure none is chosen and the whole list is shown.
    const bool chosen = report.result == LaunchReport::can_start &&
                        std::string_view(look.path) == report.program.path;
    candidate_line(host, r, look, chosen);
    if (look.through_runner) runner_lines(host, r, report);
    // The launch would take this one, so candidates after it do not matter and are left out.
    if (chosen) break;
  }
  // A tail that does not fit is named before any missing program, and the else keeps it to one
  // problem. Failures of the runner were already counted in runner_lines.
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

// Two outputs on one file: the second one written replaces the first (or
// the note is appended to a bulletin). Names are found case-blind, so case
// does not tell files apart.
void same_file_warnings(Report& r, const OutputPlace (&lines)[output_count]) {
  for (const ConfigLine& a : config_lines) {
    const OutputRow* one = output_on_line(a.line);
    if (one == nullptr) continue;
    const OutputPlace& first = lines[static_cast<int>(one->output)];
    // Only an output that is switched on, whose directory was entered and whose file could be
    // named, has a path to compare.
    if (first.off || !first.entered || first.unnamed.failed()) continue;
    for (const ConfigLine& b : config_lines) {
      const OutputRow* other = b.line > a.line ? output_on_line(b.line) : nullptr;
      if (other == nullptr) continue;
      const OutputPlace& second = lines[static_cast<int>(other->output)];
      if (second.off || !second.entered || second.unnamed.failed()) continue;
      // The resolved paths are compared, not the text in zentu.cfg, so two different spellings
      // that lead to one place are found as well.
      if (!same_ignoring_case(first.place.path, second.place.path)) continue;
      r.text("WARNING: zentu.cfg lines ")
          .number(a.line)
          .text(" and ")
          .number(b.line)
          .text(" name the same file ")
          .value(first.place.path)
          .text("\n");
    }
  }
}

// Writes the lines of zentu.cfg in order, each ending at the first state that applies: unused, a
// plain setting, switched off, directory not entered, file not named, file refused, and last the
// directory's writability. The array must hold what check_output_steps found, indexed by Output.
void config_report(Host& host, Report& r, const InterfaceConfig& c,
                   const OutputPlace (&lines)[output_count]) {
  for (const ConfigLine& line : config_lines) {
    const int n = line.line;
    r.text("  line ").number(n).text(" (").text(line.label).text(")");
    if (line.kind == ConfigLineKind::unused) {
      r.text("\n");
      continue;
    }
    const OutputRow* row = output_on_line(n);
    if (row == nullptr) {
      r.text(": ").quoted(line.field.text(c)).text("\n");
      continue;
    }
    const Output o = row->output;
    const OutputPlace& p = lines[static_cast<int>(o)];
    const char* const path = output_path(c, o);
    r.text(": ").quoted(path);
    if (p.off) {
      r.text(", switched off\n");
      continue;
    }
    // Without its directory the output has no place, so the text from zentu.cfg is quoted instead
    // of a resolved path. This test must stay ahead of those that show p.place.
    if (!p.entered) {
      r.text(" -> directory cannot be entered\n");
      r.problem()
          .text(output_name(o))
          .text(" (zentu.cfg line ")
          .number(n)
          .text("): directory of ")
          .quoted(path)
          .text(" cannot be entered")
          .with([&](LogLine& l) { trouble_detail(l, host, p.trouble); })
          .text("\n");
      continue;
    }
    // A file the run could not open there: its line, and the problem
    // (why: the reason's writer).
    const auto cannot_use = [&](const char* what, auto why) {
      // The writer why runs twice, once for the config line and once for the problem, so it must
      // be repeatable and give the same text both times.
      r.text(" -> ").value(p.place.path).text(", ").text(what).text(": ").with(why).text("\n");
      r.problem()
          .text(output_name(o))
          .text(" (zentu.cfg line ")
          .number(n)
          .text("): ")
          .value(p.place.path)
          .text(" ")
          .text(what)
          .text(": ")
          .with(why)
          .text("\n");
    };
    // An output without a usable name is told first; refused is looked at only when the name was
    // good.
    if (p.unnamed.failed()) {
      cannot_use("cannot be opened", [&](LogLine& l) { reason(l, host, p.unnamed); });
      continue;
    }
    if (p.refused.failed()) {
      // Its text was taken when the host gave the reason.
      cannot_use(p.refused_as, [&](LogLine& l) { l.value(p.refused_text); });
      continue;
    }
    r.text(" -> ")
        .value(p.place.path)
        .text(p.writable.failed() ? ", directory may not be written" : ", directory writable")
        .text(p.exists ? ", file exists\n" : ", no file yet\n");
    // The config line has already said so in passing; this repeats it as a counted problem with
    // the directory's own path.
    if (p.writable.failed())
      r.problem()
          .text(output_name(o))
          .text(" (zentu.cfg line ")
          .number(n)
          .text("): directory ")
          .value(p.directory.path)
          .text(" may not be written\n");
  }
  // Left until the list is done, so that the warnings do not break into it and can refer to line
  // numbers already shown.
  same_file_warnings(r, lines);
}

// Each source of the outputs once, in the run's order, as its step
// resolved it in the game's directory.
void sources(Report& r, const OutputStepsReport& steps) {
  r.text("sources:\n");
  int previous = -1;
  for (const OutputRow& row : output_rows) {
    const char* name = row.source;
    const int index = source_index(name);
    // Outputs may share a source. Rows with the indexes 0, 0, 1, 2 give three lines, as the second
    // 0 is not above previous. This relies on sources first appearing in rising order: with 1
    // before 0, source 0 would be lost.
    if (index <= previous) continue;
    previous = index;
    // A source that no step resolved has nothing to report and gets no line.
    if (!steps.resolved[index]) continue;
    const SourceReport& s = steps.sources[index];
    const char* why = steps.source_error_text[index];
    r.text("  ").text(name).text(": ");
    // Tested before found and opened, so that a source behind a refused link shows its reason and
    // is not called missing. None of these states counts as a problem.
    if (s.behind_refused_link) {
      r.text("refused: ").value(why).text("\n");
    } else if (!s.found) {
      r.text("missing\n");
    } else if (!s.opened) {
      // A source the run may not read is no source.
      r.value(s.place.path).text(", cannot be opened: ").value(why).text("\n");
    } else {
      r.value(s.place.path)
          .text(", ")
          .number(s.freshness.age)
          .text(" seconds old, ")
          .text(s.freshness.fresh ? "fresh" : "stale")
          .text(" (window ")
          .number(freshness_window)
          .text(" seconds)\n");
    }
  }
}

}  // namespace

// The steps go from the outside in: drives, start directory, caller, settings, logs and web files,
// and then the game's directory with all that is read there. Ends before save_location hand
// end_run no location, as none was saved; later ones pass it, since the directory may have
// changed.
int run_check(Host& host, const Options& options, int argc, const char* const* argv) {
  Report r(host);
  // Every path below goes through the drive map, so a bad one ends the check before a report line
  // is written.
  if (host.drive_map_problem() != nullptr) return end_run(host, nullptr, Stop::drive_map);
  {
    DriveReport mapped;
    resolve_drives(host, mapped);
    drives(mapped, r);
  }
  HostDirectory start;
  if (!host.find_directory("", start)) return end_run(host, nullptr, Stop::no_directory);
  r.text("start: ").value(start.path);
  r.text(host.current_drive() == 0 ? ", outside every mapped drive\n" : "\n");
  if (const char* absent = host.posix_rules_absent()) r.text("trust: ").text(absent).text("\n");

  LaunchArgs args;
  CallerReport c;
  // Check mode lets the report go on without a drop file when there is at least one positional
  // argument. With three of them the first two are taken into args and the caller's values stay
  // empty.
  const Stop caller_stop = take_caller_data(host, options, argc, argv, args, c, ResolveMode::check);
  caller(host, r, c, args);
  // In the other forms no file was read, so its fields would hold nothing to judge.
  if (c.form == CallerReport::drop_file) drop_file_content(r, c, args);
  // The warnings from here on come before the early end below, so a usage error does not hide
  // them.
  if (door32_name_of(host.environment(door32_name_setting)).bad)
    r.text("WARNING: ")
        .with([&](LogLine& l) { bad_door32_name(l, host.environment(door32_name_setting)); })
        .text("\n");
  if (linger_setting_of(host.environment(linger_setting_name)).bad)
    r.text("WARNING: ")
        .with([&](LogLine& l) { bad_linger(l, host.environment(linger_setting_name)); })
        .text("\n");
  if (c.both_present)
    r.text("WARNING: ").with([&](LogLine& l) { both_drop_files(l, c); }).text("\n");
  if (host.privileged() && host.default_drive_map())
    r.text("WARNING: ").text(host.privileged_default_map_warning()).text("\n");
  // A usage error leaves no game path to go on with. caller() has already counted a problem for
  // it, so the number shown is at least 1.
  if (caller_stop != Stop::none && !c.checked_without_drop_file) {
    r.text("result: ").number(r.problems).text(r.problems == 1 ? " problem\n" : " problems\n");
    return end_run(host, nullptr, Stop::check_problems);
  }

  // The runner's log is a sysop's host path: resolved before any drive is entered.
  const RunnerSetting runner = runner_setting_of(host);
  log_files(host, r);
  web_files(host, r);
  Location location;
  // Saved before the first directory is entered, because end_run needs it to lead the process
  // back.
  if (!save_location(host, location)) return end_run(host, nullptr, Stop::no_directory);
  if (enter_location(host, location, args.path)) {
    game(host, r, args, runner);
    InterfaceConfig config;
    SourceReport config_read;
    // No directory is handed over: the file is looked for where enter_location has just gone, so
    // this must not move ahead of it.
    const bool config_read_ok = read_interface_config(host, config, config_read) == Stop::none;
    if (!config_read_ok) {
      r.text("zentu.cfg: ");
      // A file that was found but not read is shown by its path here, with the reason in the
      // problem line; one not found has only the reason to show.
      if (config_read.found)
        r.value(config_read.place.path);
      else
        r.with([&](LogLine& l) { config_unopened(l, host, config_read); });
      r.text("\n");
      r.problem()
          .text("zentu.cfg ")
          .with([&](LogLine& l) { config_unopened(l, host, config_read); })
          .text("\n");
    } else {
      r.text("zentu.cfg: ").value(config_read.place.path).text("\n");
    }
    // The outputs and their sources from the run's own steps, in its order.
    OutputStepsReport steps;
    // The steps run even without a configuration, given null in its place, so the sources are
    // still reported; only the list of config lines is left out.
    check_output_steps(host, location, args.path, config_read_ok ? &config : nullptr, steps);
    if (config_read_ok) config_report(host, r, config, steps.outputs);
    sources(r, steps);
  } else {
    // enter_location only answers yes or no, so the reason is worked out separately, and only when
    // it failed. The configuration and outputs are not checked then, as they hang on that
    // directory.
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
  // Only counted problems matter here, so "result: sound" may well follow WARNING lines.
  if (r.problems == 0) {
    r.text("result: sound\n");
    return end_run(host, &location, Stop::check_sound);
  }
  r.text("result: ").number(r.problems).text(r.problems == 1 ? " problem\n" : " problems\n");
  return end_run(host, &location, Stop::check_problems);
}

}  // namespace zentu
