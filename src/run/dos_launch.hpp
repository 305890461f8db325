// The DOS launch rules, decided once above every host: which files are tried
// for a program path, how long a command tail may be, the words a DOS C
// runtime makes of the tail, and which candidates go through a runner (an
// emulator) with which words. The host only finds the entries, reads their
// first bytes, says whether one may be executed, finds the runner, and
// starts the argv built here.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/program_kind.hpp"
#include "config/runner_template.hpp"
#include "platform/host.hpp"

namespace zentu {

// The longest command tail, its leading blank counted.
inline constexpr std::size_t command_tail_limit = 125;
inline constexpr std::size_t command_tail_size = command_tail_limit + 1;
// Every word but the first takes a blank before it: at most this many words.
inline constexpr std::size_t max_tail_words = (command_tail_limit + 1) / 2;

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
// (ZENTU_RUNNER_LOG). nullptr or "" is unset.
inline constexpr const char* runner_setting = "ZENTU_RUNNER";
inline constexpr const char* runner_log_setting = "ZENTU_RUNNER_LOG";
struct RunnerSetting {
  const char* command = nullptr;
  const char* log = nullptr;
  bool command_too_long = false;  // the value did not fit; command holds its start
  bool log_too_long = false;      // the value did not fit; log holds its start
  bool log_placed = false;        // log_place holds the file log names
  Place log_place;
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
  HostError why;  // why it was (in a check: would be) passed over; none when it can start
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
    not_started,        // the host could not start the chosen program or runner (ended.error)
    bad_runner,         // a DOS program chosen, the template is unusable (runner_problem)
    runner_not_found,   // a DOS program chosen, the runner's first word names no program
    bad_runner_log,     // a DOS program chosen, ZENTU_RUNNER_LOG names no file place
    runner_log_failed,  // a DOS program chosen, ZENTU_RUNNER_LOG cannot be opened (runner_log_error)
    can_start,          // a check: program (through the runner when set) would be started
  };
  Result result = no_program;
  Place program;  // the candidate chosen, when one was
  ProgramKind program_kind = ProgramKind::other;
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
  char runner_tail[command_tail_size] = {};  // the tail with < > | made _
  HostError runner_log_error;
};

// Told the moment the chosen program (or its runner) runs, with the report
// as it then stands (program, runner_argv, the candidates passed over).
class LaunchWatch {
 public:
  virtual void started(const LaunchReport& report) = 0;

 protected:
  ~LaunchWatch() = default;
};

// Resolves dos_path as a DOS program path (its directory part as a change
// of directory would, without changing any; its file name through the
// candidates) and starts the first candidate that can be started, in
// working_directory (the current directory, the game's), and waits.
//
// A candidate that is a DOS program (program_kind.hpp) goes to the runner
// when runner.command is set: it needs to be readable, not executable; the
// template is split and its values put in ({dir} the working directory,
// {dosdir} the current DOS directory, {program} the candidate's name as
// found, {tail} the tail with each <, > and | made _), its first word found
// as a command, and the runner started with those words, its output
// appended to runner.log when set. A template, runner or log that does not
// serve starts nothing and ends the launch. Every other candidate is
// started directly with the words of the tail as it stands, when the host
// says it may be executed; one the host then refuses to start is passed
// over like one that may not be executed. In LaunchMode::check nothing is
// started or opened for writing, and a candidate the host says it would
// refuse (may_start) is passed over as a refused start: the result is
// can_start with the program (and the runner's words) a start would take,
// or why none would start.
// watch, when given, is told when the start took.
LaunchReport launch_program(Host& host, const char* dos_path, std::string_view tail,
                            const HostDirectory& working_directory,
                            const RunnerSetting& runner = {}, LaunchMode mode = LaunchMode::start,
                            LaunchWatch* watch = nullptr);

}  // namespace zentu
