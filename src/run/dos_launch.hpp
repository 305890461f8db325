// The DOS launch rules, decided once above every host: which files are tried
// for a program path, how long a command tail may be, and the words a DOS C
// runtime makes of the tail. The host only finds the entries, says whether
// one may be executed, and starts the argv built here.
#pragma once

#include <cstddef>
#include <string_view>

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

// One candidate passed over, and why (missing, not a file, not executable).
struct PassedOver {
  char name[host_name_size] = {};
  HostError why;
};

// What a launch did, for the run to go on with and to report.
struct LaunchReport {
  enum Result : unsigned char {
    started,        // ended tells how it ended
    tail_too_long,  // nothing looked at, nothing started
    no_directory,   // the directory part names no directory
    no_program,     // every candidate was passed over
    not_started,    // the host could not start the chosen program (ended.error)
  };
  Result result = no_program;
  Place program;  // the candidate chosen, when one was
  Ended ended;
  PassedOver passed_over[max_candidates];
  std::size_t passed_over_count = 0;
};

// Resolves dos_path as a DOS program path (its directory part as a change
// of directory would, without changing any; its file name through the
// candidates), starts it with the words of tail and working_directory as its
// working directory, and waits.
LaunchReport launch_program(Host& host, const char* dos_path, std::string_view tail,
                            const HostDirectory& working_directory);

}  // namespace zentu
