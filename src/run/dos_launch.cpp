// The DOS launch rules.
#include "run/dos_launch.hpp"

#include <cstring>

#include "text/field_copy.hpp"

namespace zentu {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_separator(char c) { return c == '\\' || c == '/'; }

void pass_over(LaunchReport& report, const char* name, HostError why) {
  PassedOver& p = report.passed_over[report.passed_over_count++];
  cut_to_field(p.name, name);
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

LaunchReport launch_program(Host& host, const char* dos_path, std::string_view tail,
                            const HostDirectory& working_directory) {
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

  const Candidates candidates = program_candidates(file_name);
  bool chosen = false;
  for (std::size_t i = 0; i < candidates.count && !chosen; ++i) {
    const char* name = candidates.names[i];
    if (!host.find_entry(dir, name, EntryKind::file, report.program)) {
      pass_over(report, name, {HostError::missing, 0});
      continue;
    }
    const HostError why = host.may_execute(report.program);
    if (why.failed()) {
      pass_over(report, name, why);
      continue;
    }
    chosen = true;
  }
  if (!chosen) {
    report.program = Place{};
    report.result = LaunchReport::no_program;
    return report;
  }

  ProgramArgv argv;
  split_tail(tail, report.program.path, argv);
  StartRequest request;
  request.argv = argv.argv;
  request.directory = &working_directory;
  request.tail = tail;
  report.ended = host.start_and_wait(request);
  report.result =
      report.ended.how == Ended::not_started ? LaunchReport::not_started : LaunchReport::started;
  return report;
}

}  // namespace zentu
