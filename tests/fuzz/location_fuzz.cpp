// Fuzz target: entering locations. Each input line (up to eight) is a path
// handed to enter_location over a fixed tree of drives; every call must
// either return in the path's directory or end the run through the restore.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "dos_text_model.hpp"
#include "fuzz_check.hpp"
#include "run/fake_run.hpp"
#include "run/location.hpp"
#include "run/run_end.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

const std::string long_name(255, 'x');

// C: and D: hold the tree below; E: is mapped onto a directory that does
// not exist; Z: is the host's root, so it sees C: and D: as directories.
void build_tree(FakeHost& host, std::set<std::string>& dirs) {
  host.map(4, "/d");
  host.map(5, "/e");
  host.map(26, "");
  const std::string tree[] = {"/c/BBS/NODE1",          "/c/KDV/Sub",          "/c/kdv.dir",
                              "/c/Games/Kdv",          "/d/BULL/deep/er/est", "/d/Bull",
                              "/d/" + long_name + "/y"};
  for (const std::string& dir : tree) {
    host.add_dir(dir);
    for (std::string d = dir; d.size() > 1; d = d.substr(0, d.rfind('/'))) dirs.insert(d);
  }
  dirs.insert("/");
  host.add_file("/c/FILE.DIR", "a file, not a directory");
  host.add_file("/c/KDV/KDV.EXE", "");
}

bool is_mapped(int drive) { return drive == 3 || drive == 4 || drive == 5 || drive == 26; }

int prefix_drive(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return letter >= 'C' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

// The file name after the last separator, cut to 8, and its extension from
// its last dot, cut to 4.
std::string bare_name_of(const std::string& path) {
  std::string rest = path.substr(path.size() >= 2 && path[1] == ':' ? 2 : 0);
  const std::size_t separator = rest.find_last_of("\\/");
  if (separator != std::string::npos) rest = rest.substr(separator + 1);
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string::npos) return cut(rest, 8);
  return cut(rest.substr(0, dot), 8) + cut(rest.substr(dot), 4);
}

// The directory part's length, its final separator not counted.
std::size_t directory_length(const std::string& path) {
  const std::string rest = path.substr(path.size() >= 2 && path[1] == ':' ? 2 : 0);
  const std::size_t separator = rest.find_last_of("\\/");
  return separator == std::string::npos ? 0 : separator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto f = std::make_unique<FakeRun>();
  FakeHost& host = f->host;
  Location& location = f->location;
  std::set<std::string> dirs;
  build_tree(host, dirs);
  check(save_location(host, location), "the location is saved");

  int location_drive = 3;
  int current = 3;
  std::size_t at = 0;
  for (int call = 0; call < 8 && (call == 0 || at < bytes.size()); ++call) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string path = c_text(bytes.substr(at, end - at));
    at = end + 1;

    if (int drive = prefix_drive(path)) location_drive = drive;
    if (is_mapped(location_drive)) current = location_drive;
    if (!enter_location(host, location, path.c_str())) {
      const int code = end_run(host, &location, Stop::bad_path);
      check(code == exit_failed, "a failed entry ends through a successful restore, with 4");
      const std::string message = message_bad_path;
      check(host.console.size() >= message.size() &&
                host.console.compare(host.console.size() - message.size(), message.size(),
                                     message) == 0,
            "a failed entry says so");
      check(host.current_drive() == 3, "the restore selects the starting drive");
      check_equal(host.working(), "/c/BBS/NODE1", "the restore enters the starting directory");
      break;
    }
    check(is_mapped(location_drive), "a path on a drive that is not there is no location");
    check(directory_length(path) <= 129, "a directory part beyond its limit is no location");
    check(location.location_drive == location_drive, "location drive");
    check(host.current_drive() == current, "the selected drive");
    check_equal(field_text(location.bare_file_name, "bare_file_name"), bare_name_of(path),
                "bare file name");
    if (current != 5) check(dirs.count(host.working()) == 1, "the working directory exists");
  }
  check(host.open_files() == 0, "no file is left open");
  return 0;
}
