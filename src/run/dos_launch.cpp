// The DOS launch rules.
#include "run/dos_launch.hpp"

#include <cstdio>
#include <cstring>

#include "text/ascii_case.hpp"
#include "text/field_copy.hpp"
#include "text/interpreter_tail.hpp"

namespace zentu {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return c == '\\' || c == '/'; }

// A program held open by the host from its check until its start
// (Host::hold_program): closed at the end of its scope unless handed on.
class HeldProgram {
 public:
  HeldProgram(Host& host, const Place& place) : host_(host), opened_(host.hold_program(place)) {}
  ~HeldProgram() {
    if (opened_.file != no_file) host_.close(opened_.file);
  }
  HeldProgram(const HeldProgram&) = delete;
  HeldProgram& operator=(const HeldProgram&) = delete;
  const HostError& error() const { return opened_.error; }
  // For StartRequest::held: the host closes it from then on.
  FileHandle hand_on() {
    const FileHandle file = opened_.file;
    opened_.file = no_file;
    return file;
  }

 private:
  Host& host_;
  Opened opened_;
};

// The watch told, through the host's start callback.
struct Watching {
  LaunchWatch* watch;
  const LaunchReport* report;
  static void started(void* context) {
    const Watching* w = static_cast<const Watching*>(context);
    w->watch->started(*w->report);
  }
};

void watch_start(StartRequest& request, Watching& watching) {
  if (watching.watch == nullptr) return;
  request.started = &Watching::started;
  request.started_context = &watching;
}

void pass_over(LaunchReport& report, const char* name, const Place& place, ProgramKind kind,
               HostError why) {
  PassedOver& p = report.passed_over[report.passed_over_count++];
  cut_to_field(p.name, name);
  cut_to_field(p.path, place.path);
  p.kind = kind;
  p.why = why;
}

}  // namespace

bool split_tail(std::string_view tail, const char* program, ProgramArgv& out) {
  out = ProgramArgv{};
  if (tail.size() > command_tail_limit) return false;
  std::memcpy(out.words, tail.data(), tail.size());
  out.words[tail.size()] = '\0';
  out.argv[out.count++] = program;
  for (char* p = out.words; *p;) {
    while (is_blank(*p)) *p++ = '\0';
    if (*p == '\0') break;
    out.argv[out.count++] = p;
    while (*p && !is_blank(*p)) ++p;
  }
  out.argv[out.count] = nullptr;
  return true;
}

Candidates program_candidates(std::string_view file_name) {
  static constexpr std::string_view extensions[] = {".com", ".exe", ""};
  Candidates c;
  if (file_name.empty()) return c;
  const bool has_dot = file_name.find('.') != std::string_view::npos;
  for (std::string_view ext : extensions) {
    if (has_dot && !ext.empty()) continue;
    if (file_name.size() + ext.size() + 1 > host_name_size) continue;
    char* name = c.names[c.count++];
    std::memcpy(name, file_name.data(), file_name.size());
    std::memcpy(name + file_name.size(), ext.data(), ext.size());
    name[file_name.size() + ext.size()] = '\0';
  }
  return c;
}

RunnerSetting runner_setting_of(Host& host) {
  // Each value is copied: the host's answer lasts only until its next call.
  RunnerSetting setting;
  if (const char* c = host.environment(runner_setting); c != nullptr && c[0] != '\0') {
    setting.command_too_long = std::strlen(c) >= sizeof setting.command;
    cut_to_field(setting.command, c);
  }
  if (const char* l = host.environment(runner_log_setting); l != nullptr && l[0] != '\0') {
    setting.log_too_long = std::strlen(l) >= sizeof setting.log;
    cut_to_field(setting.log, l);
    setting.log_placed =
        !setting.log_too_long && host.host_file_place(setting.log, setting.log_place);
  }
  return setting;
}

namespace {

// Reads a found candidate's first bytes and the signature its header points
// at; error tells why it could not be opened.
ProgramKind read_program_kind(Host& host, const Place& place, HostError& error) {
  const Opened opened = host.open_read(place);
  error = opened.error;
  if (opened.file == no_file) return ProgramKind::other;
  unsigned char head[program_head_size];
  std::size_t have = 0;
  while (have < sizeof head) {
    const long n = host.read(opened.file, reinterpret_cast<char*>(head) + have, sizeof head - have);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  unsigned char signature[new_header_signature_size];
  std::size_t signature_size = 0;
  if (const auto at = new_header_offset({head, have})) {
    const long n =
        host.read_at(opened.file, *at, reinterpret_cast<char*>(signature), sizeof signature);
    if (n > 0) signature_size = static_cast<std::size_t>(n);
  }
  host.close(opened.file);
  return program_kind(place.name(), {head, have}, {signature, signature_size});
}

// The serial bridge for a template that asks for it: opened in a start,
// looked at in a check (whose report then tells why it would not open);
// false (nothing started) when a start cannot open it.
bool open_bridge(Host& host, LaunchMode mode, LaunchReport& report) {
  report.bridge_absent = host.serial_bridge_absent();
  if (report.bridge_absent != nullptr) {
    report.result = LaunchReport::bridge_failed;
    return false;
  }
  if (mode == LaunchMode::check) {
    report.bridge_error = host.check_serial_bridge();
    return true;
  }
  report.bridge_error = host.open_serial_bridge(report.bridge);
  const char* cr_nul = host.environment(serial_cr_nul_setting);
  report.bridge.cr_nul = cr_nul != nullptr && std::string_view(cr_nul) == "1";
  if (report.bridge_error.failed() || !report.bridge.open) {
    report.result = LaunchReport::bridge_failed;
    return false;
  }
  return true;
}

// Whether a word of the template is DOSBox's -userconf (its options are
// told without regard to case).
bool asks_user_config(const RunnerWords& words) {
  for (std::size_t k = 0; k < words.count; ++k)
    if (same_ignoring_case(words.text + words.start[k], "-userconf")) return true;
  return false;
}

// The runner's words for the chosen DOS program with runner_tail put in for
// {tail} (and the bridge's configuration and port for {serial} and {port},
// the bridge opened once in a start), and the runner's place; false
// (report.result telling why) when the template, the bridge or the runner
// does not serve.
bool runner_words(Host& host, const HostDirectory& working_directory, const RunnerSetting& runner,
                  const char* runner_tail, LaunchMode mode, LaunchReport& report, Place& program) {
  char dosdir[host_path_size];
  if (!host.current_directory(dosdir, sizeof dosdir)) dosdir[0] = '\0';
  RunnerWords template_words;
  report.runner_problem = runner.command_too_long
                              ? RunnerProblem::template_too_long
                              : split_runner_template(runner.command, template_words);
  if (report.runner_problem != RunnerProblem::none) {
    report.result = LaunchReport::bad_runner;
    return false;
  }
  report.serial = uses_serial_bridge(template_words);
  char port[8] = "{port}";
  std::string_view serial = "{serial}";
  if (report.serial && !report.bridge.open && !open_bridge(host, mode, report)) return false;
  if (report.serial && mode == LaunchMode::start) {
    std::snprintf(port, sizeof port, "%u", static_cast<unsigned>(report.bridge.port));
    serial = report.bridge.config_path;
  }
  const RunnerPlaces places{
      working_directory.path, dosdir, report.program.name(), runner_tail, serial, port,
      runner.socket};
  RunnerCommand words;
  report.runner_problem = build_runner_command(template_words, places, words);
  if (report.runner_problem == RunnerProblem::no_socket && runner.socket_refused)
    report.runner_problem = RunnerProblem::socket_refused;
  if (report.runner_problem != RunnerProblem::none) {
    report.result = LaunchReport::bad_runner;
    return false;
  }
  if (!host.find_command(words.argv[0], program)) {
    report.runner_argv = words;
    report.result = LaunchReport::runner_not_found;
    return false;
  }
  report.runner_problem = with_program(words, program.path, report.runner_argv);
  if (report.runner_problem != RunnerProblem::none) {
    report.result = LaunchReport::bad_runner;
    return false;
  }
  // A runner named by its path is held to the rules a search applies.
  HostError why = host.may_execute(program);
  // DOSBox's -userconf reads its configuration under HOME: that is the
  // runner's as much as its program is.
  if (!why.failed() && asks_user_config(template_words))
    why = host.trusted_setting_directory("HOME", ".dosbox");
  if (why.failed()) {
    report.ended.error = why;
    report.result = LaunchReport::not_started;
    return false;
  }
  return true;
}

// The runner's words for the chosen DOS program, and its log's place; false
// (report.result telling why) when the template, the runner or the log does
// not serve. The tail is made inert for the emulator's batch lines, or, when
// the runner is a batch file, for its command interpreter.
bool prepare_runner(Host& host, const HostDirectory& working_directory, const RunnerSetting& runner,
                    std::string_view tail, LaunchMode mode, LaunchReport& report, Place& program) {
  report.through_runner = true;
  mask_runner_tail(tail, report.runner_tail, sizeof report.runner_tail);
  // Fit for the way the host hands the runner its words; a batch file's
  // tail is masked for its interpreter instead.
  report.runner_tail_fit = host.fit_runner_tail(report.runner_tail);
  if (!runner_words(host, working_directory, runner, report.runner_tail, mode, report, program))
    return false;
  if (host.is_batch_file(program)) {
    report.runner_tail_fit = {};
    report.runner_batch = true;
    std::memcpy(report.runner_tail, tail.data(), tail.size());
    report.runner_tail[tail.size()] = '\0';
    mask_batch_tail(report.runner_tail);
    if (!runner_words(host, working_directory, runner, report.runner_tail, mode, report, program))
      return false;
    for (std::size_t i = 0; i < report.runner_argv.count; ++i) {
      if (!batch_passes_word(report.runner_argv.argv[i])) {
        report.ended.error = {HostError::not_quotable, 0};
        report.result = LaunchReport::not_started;
        return false;
      }
    }
  }
  if (runner.log[0] != '\0' && !runner.log_placed) {
    report.result = LaunchReport::bad_runner_log;
    return false;
  }
  return true;
}

// Starts the prepared runner, its output appended to the log when one is set.
void start_runner(Host& host, const HostDirectory& working_directory, const RunnerSetting& runner,
                  LaunchReport& report, HeldProgram& held_program, HeldProgram& held_runner,
                  LaunchWatch* watch) {
  FileHandle log = no_file;
  if (runner.log[0] != '\0') {
    const Opened opened = host.open_log(runner.log_place);
    if (opened.file == no_file) {
      report.runner_log_error = opened.error;
      report.result = LaunchReport::runner_log_failed;
      return;
    }
    log = opened.file;
  }
  StartRequest request;
  request.argv = report.runner_argv.argv;
  request.directory = &working_directory;
  request.output = log;  // no tail: the runner's argv is its whole command
  request.held[0] = held_program.hand_on();
  request.held[1] = held_runner.hand_on();
  if (report.serial) {
    report.bridge.watch = watch != nullptr ? watch->relay_watch() : nullptr;
    request.bridge = &report.bridge;
  }
  request.socket = runner.socket;
  Watching watching{watch, &report};
  watch_start(request, watching);
  report.ended = host.start_and_wait(request);
  if (log != no_file) host.close(log);
  report.result =
      report.ended.how == Ended::not_started ? LaunchReport::not_started : LaunchReport::started;
}

// Starts the chosen program directly with the words of the tail (a batch
// file: of report.batch_tail); false when the host refused to start it, so
// that the next candidate is tried.
bool start_directly(Host& host, std::string_view tail, const HostDirectory& working_directory,
                    LaunchReport& report, HeldProgram& held, LaunchWatch* watch) {
  if (report.batch) tail = report.batch_tail;
  ProgramArgv argv;
  split_tail(tail, report.program.path, argv);
  StartRequest request;
  request.argv = argv.argv;
  request.directory = &working_directory;
  request.tail = tail;
  request.held[0] = held.hand_on();
  Watching watching{watch, &report};
  watch_start(request, watching);
  report.ended = host.start_and_wait(request);
  const HostError::Kind why = report.ended.error.kind;
  if (report.ended.how == Ended::not_started &&
      (why == HostError::refused || why == HostError::not_quotable))
    return false;
  report.result =
      report.ended.how == Ended::not_started ? LaunchReport::not_started : LaunchReport::started;
  return true;
}

void look_at(LaunchReport& report, const Place& place, bool found, ProgramKind kind) {
  CandidateLook& look = report.looked[report.looked_count++];
  cut_to_field(look.path, place.path);
  look.found = found;
  look.kind = kind;
}

}  // namespace

LaunchReport launch_program(Host& host, const char* dos_path, std::string_view tail,
                            const HostDirectory& working_directory, const RunnerSetting& runner,
                            LaunchMode mode, LaunchWatch* watch) {
  LaunchReport report;
  if (tail.size() > command_tail_limit) {
    report.result = LaunchReport::tail_too_long;
    return report;
  }
  // The directory part runs up to the last separator after a drive prefix,
  // the prefix included; the file name is the rest.
  const char* after_drive = dos_path[0] != '\0' && dos_path[1] == ':' ? dos_path + 2 : dos_path;
  const char* file_name = after_drive;
  for (const char* q = after_drive; *q; ++q)
    if (is_separator(*q)) file_name = q + 1;
  const std::size_t dir_length = static_cast<std::size_t>(file_name - dos_path);
  char dos_directory[host_path_size];
  HostDirectory dir;
  if (dir_length >= sizeof dos_directory) {
    report.result = LaunchReport::no_directory;
    return report;
  }
  std::memcpy(dos_directory, dos_path, dir_length);
  dos_directory[dir_length] = '\0';
  if (!host.find_directory(dos_directory, dir)) {
    report.result = LaunchReport::no_directory;
    return report;
  }

  const bool with_runner = runner.command[0] != '\0';
  const Candidates candidates = program_candidates(file_name);
  bool chosen = false;  // in a check: the candidate a start would take is known
  for (std::size_t i = 0; i < candidates.count; ++i) {
    const char* name = candidates.names[i];
    Place place;
    if (!host.find_entry(dir, name, EntryKind::file, place)) {
      if (!host.place_as_given(dir, name, place)) place = Place{};
      look_at(report, place, false, ProgramKind::other);
      report.looked[report.looked_count - 1].why = {HostError::missing, 0};
      pass_over(report, name, place, ProgramKind::other, {HostError::missing, 0});
      continue;
    }
    HeldProgram held(host, place);
    if (held.error().failed()) {
      look_at(report, place, true, ProgramKind::other);
      report.looked[report.looked_count - 1].why = held.error();
      pass_over(report, name, place, ProgramKind::other, held.error());
      continue;
    }
    HostError read_error;
    const ProgramKind kind = read_program_kind(host, place, read_error);
    look_at(report, place, true, kind);
    CandidateLook& look = report.looked[report.looked_count - 1];
    if (with_runner && is_dos_program(kind)) {
      // The runner starts it as its program: it must be trusted as one.
      if (HostError why = host.trusted_program(place); why.failed()) {
        look.why = why;
        pass_over(report, name, place, kind, why);
        continue;
      }
      look.through_runner = true;
      if (chosen) continue;
      report.program = place;
      report.program_kind = kind;
      Place runner_place;
      if (prepare_runner(host, working_directory, runner, tail, mode, report, runner_place)) {
        HeldProgram held_runner(host, runner_place);
        if (held_runner.error().failed()) {
          report.ended.error = held_runner.error();
          report.result = LaunchReport::not_started;
        } else if (mode == LaunchMode::check) {
          report.result = LaunchReport::can_start;
          chosen = true;
          continue;
        } else {
          start_runner(host, working_directory, runner, report, held, held_runner, watch);
        }
      }
      if (report.bridge.open) host.close_serial_bridge(report.bridge);
      return report;
    }
    // Whether an unreadable candidate is a DOS program cannot be told: it is
    // started directly when it may be executed; else, with a runner set, it
    // is passed over for what the runner would have needed.
    // A check asks whether the host would start it; a start finds out.
    HostError why = mode == LaunchMode::check ? host.may_start(place) : host.may_execute(place);
    // A batch file's path stands in the interpreter's command line.
    look.batch = host.is_batch_file(place);
    if (!why.failed() && look.batch && !batch_passes_word(place.path))
      why = {HostError::not_quotable, 0};
    if (why.failed()) {
      if (with_runner && read_error.failed()) why = read_error;
      look.why = why;
      pass_over(report, name, place, kind, why);
      continue;
    }
    if (chosen) continue;
    report.program = place;
    report.program_kind = kind;
    report.batch = look.batch;
    if (look.batch) {
      std::memcpy(report.batch_tail, tail.data(), tail.size());
      report.batch_tail[tail.size()] = '\0';
      mask_batch_tail(report.batch_tail);
    }
    if (mode == LaunchMode::check) {
      report.result = LaunchReport::can_start;
      chosen = true;
      continue;
    }
    if (start_directly(host, tail, working_directory, report, held, watch)) return report;
    look.why = report.ended.error;
    pass_over(report, name, place, kind, report.ended.error);
  }
  if (chosen) return report;
  report.program = Place{};
  report.program_kind = ProgramKind::other;
  report.batch = false;
  report.ended = Ended{};
  report.result = LaunchReport::no_program;
  return report;
}

}  // namespace zentu
