// The DOS launch rules, decided once above every host: which files are tried
// for a program path, how long a command tail may be, the words a DOS C
// runtime makes of the tail, and which candidates go through a runner (an
// emulator) with which words. The host only finds the entries, reads their
// first bytes, says whether one may be executed, finds the runner, and
// starts the argv built here.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/runner_template.hpp"
#include "platform/host.hpp"
#include "platform/serial_bridge.hpp"
#include "run/program_kind.hpp"

namespace zentu {

// The longest command tail, its leading blank counted.
inline constexpr std::size_t command_tail_limit = 125;
inline constexpr std::size_t command_tail_size = command_tail_limit + 1;
// Every word but the first takes a blank before it: at most this many words.
inline constexpr std::size_t max_tail_words = (command_tail_limit + 1) / 2;
// A runner's tail, each '%' doubled (mask_runner_tail), and its terminator.
inline constexpr std::size_t runner_tail_size = 2 * command_tail_limit + 1;

// The program's argument vector: argv[0] the program's host path, then the
// words of the tail, then the end marker.
struct ProgramArgv {
  const char* argv[1 + max_tail_words + 1] = {};
  std::size_t count = 0;  // argv[0] included
  char words[command_tail_size] = {};
};

// Splits tail on blanks and tabs into out after program; false (out empty)
// when tail is longer than command_tail_limit.
bool split_tail(std::string_view tail, const char* program, ProgramArgv& out);

// The names tried for a program's file name, in order: with ".com", with
// ".exe", then as given, when the name holds no dot; else only as given.
inline constexpr std::size_t max_candidates = 3;
struct Candidates {
  char names[max_candidates][host_name_size] = {};
  std::size_t count = 0;
};
Candidates program_candidates(std::string_view file_name);

// How DOS programs are started: the runner template (ZENTU_RUNNER) and the
// host file that takes the runner's standard output and error
// (ZENTU_RUNNER_LOG), copied from the host's answers. "" is unset.
inline constexpr const char* runner_setting = "ZENTU_RUNNER";
inline constexpr const char* runner_log_setting = "ZENTU_RUNNER_LOG";
// "1": the serial bridge passes a caller's CR NUL to the game as CR;
// anything else, or unset: every byte unchanged.
inline constexpr const char* serial_cr_nul_setting = "ZENTU_SERIAL_CRNUL";
struct RunnerSetting {
  char command[runner_template_size] = {};
  char log[host_path_size] = {};
  bool command_too_long = false;  // the value did not fit; command holds its start
  bool log_too_long = false;      // the value did not fit; log holds its start
  bool log_placed = false;        // log_place holds the file log names
  Place log_place;
  // The caller's socket handle for {socket} ("" for none): the launch of
  // the game sets it from the caller's data. socket_refused: the caller's
  // data named one that the host refused (Host::check_socket), so that
  // {socket} names none.
  std::string_view socket;
  bool socket_refused = false;
};
// Both, from the host's environment; the log's host path resolved as the
// host resolves a sysop's host paths, so before the run enters any drive.
RunnerSetting runner_setting_of(Host& host);

// One candidate passed over, and why: missing, not a file, may not be
// executed, may not be read (with a runner set, a candidate whose first
// bytes cannot be read and that may not be executed), or refused by
// the host when started directly (HostError::refused: a format the host
// cannot execute, such as a DOS program on Linux without a handler).
struct PassedOver {
  char name[host_name_size] = {};
  char path[host_path_size] = {};         // its host path, found or as it would be
  ProgramKind kind = ProgramKind::other;  // told from its first bytes when read
  HostError why;
};

// Each candidate looked at, in order.
struct CandidateLook {
  char path[host_path_size] = {};  // its host path, found or as it would be
  bool found = false;
  ProgramKind kind = ProgramKind::other;  // told from its first bytes when read
  bool through_runner = false;            // a DOS program, with a runner set
  bool batch = false;  // a batch file: the host's command interpreter reads its tail
  HostError why;       // why it was (in a check: would be) passed over; none when it can start
};

// A launch starts the program and waits; a check looks at every candidate
// and builds the runner's words as a start would, but starts nothing and
// opens no log.
enum class LaunchMode : unsigned char { start, check };

// What a launch did, for the run to go on with and to report.
struct LaunchReport {
  enum Result : unsigned char {
    started,            // ended tells how it ended
    tail_too_long,      // nothing looked at, nothing started
    no_directory,       // the directory part names no directory
    no_program,         // every candidate was passed over
    not_started,        // the host could not (in a check: would not) start the chosen
                        // program or runner (ended.error)
    bad_runner,         // a DOS program chosen, the template is unusable (runner_problem)
    runner_not_found,   // a DOS program chosen, the runner's first word names no program
    bad_runner_log,     // a DOS program chosen, ZENTU_RUNNER_LOG names no file place
    bridge_failed,      // a DOS program chosen, the serial bridge cannot be opened (bridge_error)
    runner_log_failed,  // a DOS program chosen, ZENTU_RUNNER_LOG cannot be opened (runner_log_error)
    can_start,          // a check: program (through the runner when set) would be started
  };
  Result result = no_program;
  Place program;  // the candidate chosen, when one was
  ProgramKind program_kind = ProgramKind::other;
  // The candidate chosen is a batch file (Host::is_batch_file), started with
  // batch_tail: the tail with each byte its interpreter acts on made _.
  bool batch = false;
  char batch_tail[command_tail_size] = {};
  Ended ended;
  // In a check: those a start would pass over, a refused start excepted,
  // which only a start can tell.
  PassedOver passed_over[max_candidates];
  std::size_t passed_over_count = 0;
  // In a start, the candidates up to the one started (all when none was);
  // in a check, every candidate up to a runner that does not serve.
  CandidateLook looked[max_candidates];
  std::size_t looked_count = 0;

  // The runner: set when the chosen candidate is a DOS program and
  // ZENTU_RUNNER is set. runner_argv is the exact argument vector started
  // (argv[0] the runner's host path as found), built even when the log
  // then fails to open.
  bool through_runner = false;
  RunnerProblem runner_problem = RunnerProblem::none;
  RunnerCommand runner_argv;
  // The tail put in for {tail}: mask_runner_tail's, or, for a runner that
  // is a batch file (runner_batch), mask_batch_tail's.
  char runner_tail[runner_tail_size] = {};
  bool runner_batch = false;
  // What the host's fit of the tail changed (Host::fit_runner_tail): the
  // characters its ANSI code page would not carry, made '_'.
  Host::TailFit runner_tail_fit;
  HostError runner_log_error;
  // The serial bridge, when the template asks for it ({serial}, {port}):
  // in a start the bridge as opened and its relay's report (closed again
  // when the launch returns); in a check whether a port can be listened on.
  bool serial = false;
  SerialBridge bridge;
  HostError bridge_error;
  const char* bridge_absent = nullptr;  // the host has no bridge (its reason)
};

// Told the moment the chosen program (or its runner) runs, with the report
// as it then stands (program, runner_argv, the candidates passed over).
class LaunchWatch {
 public:
  virtual void started(const LaunchReport& report) = 0;
  // Told the serial relay's events as they happen, or none.
  virtual RelayWatch* relay_watch() { return nullptr; }

 protected:
  ~LaunchWatch() = default;
};

// Starts the first of dos_path's candidates that can be started in
// working_directory (the game's) and waits: a DOS program through the runner
// when runner.command is set, any other directly. Each candidate and the
// runner is held (Host::hold_program) until it has started; a batch file gets
// the tail of mask_batch_tail, a runner's {tail} that of mask_runner_tail.
// A template with {serial} or {port} opens the serial bridge first (in a
// check: sees whether it could, the placeholders shown as written) and
// closes it after the runner. In LaunchMode::check nothing is started or
// opened for writing; the report tells what a start would take. watch, when
// given, is told when the start took.
LaunchReport launch_program(Host& host, const char* dos_path, std::string_view tail,
                            const HostDirectory& working_directory,
                            const RunnerSetting& runner = {}, LaunchMode mode = LaunchMode::start,
                            LaunchWatch* watch = nullptr);

}  // namespace zentu
