// Fuzz target: the DOS launch with a runner. The input's first line is the
// runner template, its second the command tail, the rest the bytes of the
// game's file (KDV.COM or KDV.EXE, by the template's length). The template's
// words are checked against a model of the splitting and the placeholders,
// the program's kind against a model of the header rules, and the launch
// over the fake host: at most one start, a runner's tail masked, the game
// started directly with its tail unchanged, the serial bridge opened for
// {serial} or {port} alone and closed after.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/runner_template.hpp"
#include "fuzz_check.hpp"
#include "run/dos_launch.hpp"
#include "run/fake_run.hpp"
#include "run/program_kind.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

const std::string dir_value = "/c/KDV";
const std::string dosdir_value = "C:\\KDV";
// The fake host's serial bridge.
const std::string serial_value = "/proc/self/fd/7";
const std::string port_value = "40123";

// The words of a template as a reader of the rules makes them; false when a
// quote stays open.
bool model_split(const std::string& text, std::vector<std::string>& words) {
  std::size_t i = 0;
  bool quoted = false;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size()) return true;
    std::string word;
    while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
      if (text.compare(i, 2, "\\\"") == 0) {
        word += '"';
        i += 2;
      } else if (text[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        word += text[i++];
      }
    }
    if (quoted) return false;
    words.push_back(word);
  }
}

std::string model_substitute(const std::string& word, const std::string& program,
                             const std::string& tail) {
  const std::pair<std::string, std::string> values[] = {
      {"{dir}", dir_value}, {"{dosdir}", dosdir_value}, {"{program}", program},
      {"{tail}", tail},     {"{serial}", serial_value}, {"{port}", port_value}};
  std::string out;
  for (std::size_t i = 0; i < word.size();) {
    bool put = false;
    for (const auto& [name, value] : values) {
      if (word.compare(i, name.size(), name) == 0) {
        out += value;
        i += name.size();
        put = true;
        break;
      }
    }
    if (!put) out += word[i++];
  }
  return out;
}

// The tail as a runner gets it: control bytes, DEL, < > and | made _, each %
// doubled.
std::string masked(const std::string& tail) {
  std::string out;
  for (const char c : tail) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '<' || c == '>' || c == '|')
      out += '_';
    else if (c == '%')
      out += "%%";
    else
      out += c;
  }
  return out;
}

ProgramKind model_kind(const std::string& name, const std::string& bytes) {
  const bool com = name.size() > 4 && name.compare(name.size() - 4, 4, ".COM") == 0;
  const bool mz =
      bytes.size() >= 2 && (bytes.compare(0, 2, "MZ") == 0 || bytes.compare(0, 2, "ZM") == 0);
  if (!mz) return com ? ProgramKind::dos_image : ProgramKind::other;
  if (bytes.size() < 0x40) return ProgramKind::dos_exe;
  std::uint32_t at = 0;
  for (int k = 3; k >= 0; --k)
    at = (at << 8) | static_cast<unsigned char>(bytes[0x3C + static_cast<std::size_t>(k)]);
  if (at < bytes.size() && bytes.compare(at, 4, std::string("PE\0\0", 4)) == 0)
    return ProgramKind::windows_pe;
  if (at < bytes.size() && bytes.compare(at, 2, "NE") == 0) return ProgramKind::windows_ne;
  return ProgramKind::dos_exe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\n');
  const std::string text = input.substr(0, first);
  std::string tail;
  std::string bytes;
  if (first != std::string::npos) {
    const std::size_t second = input.find('\n', first + 1);
    tail = input.substr(first + 1,
                        second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) bytes = input.substr(second + 1);
  }
  // A setting holds no NUL, and the tail is built from C strings.
  if (text.find('\0') != std::string::npos || tail.find('\0') != std::string::npos) return 0;
  const std::string name = text.size() % 2 ? "KDV.COM" : "KDV.EXE";

  FakeRun f;
  f.host.add_file("/c/KDV/" + name, bytes);
  f.host.add_program("/usr/bin/emu");
  f.host.environment_values["PATH"] = "/usr/bin";
  check(f.host.change_directory("\\KDV"), "the game's directory is entered");
  HostDirectory here;
  check(f.host.find_directory("", here), "the current directory is found");
  f.host.environment_values[runner_setting] = text;
  const RunnerSetting runner = runner_setting_of(f.host);
  const LaunchReport r = launch_program(f.host, "C:\\KDV\\KDV", tail, here, runner);

  check(f.host.launches.size() <= 1, "at most one start");
  if (tail.size() > command_tail_limit) {
    check(r.result == LaunchReport::tail_too_long && f.host.launches.empty(), "tail limit");
    return 0;
  }
  const ProgramKind kind = model_kind(name, bytes);
  const std::size_t at = name == "KDV.COM" ? 0 : 1;  // KDV.com is tried first
  check(r.looked_count > at && r.looked[at].found && r.looked[at].kind == kind,
        "the program's kind");
  if (text.empty() || !is_dos_program(kind)) {
    check(!r.through_runner, "no runner for this program");
    check(f.host.launches.empty(), "a file without an execute bit is not started");
    return 0;
  }
  check(r.through_runner, "a DOS program goes to the runner");
  std::vector<std::string> words;
  const bool balanced = model_split(text, words);
  std::size_t bytes_of_words = 0;
  for (const std::string& w : words) bytes_of_words += w.size() + 1;
  // The setting holds a template of up to runner_template_size - 1 bytes.
  const bool held = text.size() < runner_template_size;
  if (!held)
    check(r.runner_problem == RunnerProblem::template_too_long, "an overlong template is refused");
  const bool fits =
      held && words.size() <= runner_max_words && bytes_of_words <= runner_template_size;
  if (held && !balanced && words.size() < runner_max_words && bytes_of_words < runner_template_size)
    check(r.runner_problem == RunnerProblem::unbalanced_quote, "an open quote is found");
  // No caller's socket here: a template that asks for one makes no command.
  bool asks_for_socket = false;
  for (const std::string& w : words)
    asks_for_socket = asks_for_socket || w.find("{socket}") != std::string::npos;
  if (balanced && fits && !words.empty() && !words[0].empty())
    check(r.runner_problem == RunnerProblem::none ||
              r.runner_problem == RunnerProblem::command_too_long ||
              (asks_for_socket && r.runner_problem == RunnerProblem::no_socket),
          "a sound template is split");
  if (r.runner_problem == RunnerProblem::no_socket)
    check(asks_for_socket, "only a template with {socket} needs a socket");
  if (r.runner_problem != RunnerProblem::none) {
    check(f.host.launches.empty(), "a template problem starts nothing");
    return 0;
  }
  check(balanced && fits && !words.empty(), "only a sound template is split");
  std::vector<std::string> want;
  for (const std::string& w : words) want.push_back(model_substitute(w, name, masked(tail)));
  if (r.result == LaunchReport::runner_not_found) {
    check(want[0] != "emu" && f.host.launches.empty(), "the runner is found on PATH");
    return 0;
  }
  want[0] = want[0] == "emu" ? "/usr/bin/emu" : want[0];
  // A runner named by its path is held to the rules of a program found on
  // PATH: only the one program there may be executed.
  if (want[0] != "/usr/bin/emu") {
    check(r.result == LaunchReport::not_started && f.host.launches.empty(),
          "a runner that may not be executed starts nothing");
    check(f.host.bridges_open == 0, "the serial bridge is closed when the runner cannot start");
    return 0;
  }
  check(r.result == LaunchReport::started && f.host.launches.size() == 1, "the runner started");
  const FakeHost::Launch& l = f.host.launches[0];
  if (l.argv != want) {
    std::string got_text;
    std::string want_text;
    for (const std::string& w : l.argv) got_text += w + '|';
    for (const std::string& w : want) want_text += w + '|';
    fail("the runner's words", got_text, want_text);
  }
  check_equal(std::string(r.runner_tail), masked(tail), "the runner's tail is masked");
  check_equal(l.tail, std::string(), "a runner's command is its argv alone");
  check_equal(l.dir, dir_value, "the runner starts in the game's directory");
  bool bridge = false;
  for (const std::string& w : words)
    bridge =
        bridge || w.find("{serial}") != std::string::npos || w.find("{port}") != std::string::npos;
  check(l.bridged == bridge, "the serial bridge is asked for by {serial} or {port} alone");
  check(f.host.bridges_open == 0, "the serial bridge is closed after the runner");
  return 0;
}
