// Fuzz target: the DOOR.SYS intake, with the whole input as the drop file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "config/launch_args.hpp"
#include "dos_text_model.hpp"
#include "fuzz_check.hpp"
#include "run/fake_run.hpp"
#include "run/source_file.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

// Arguments 1 and 2 are longer than their fields, so both are cut.
const std::string long_path = "C:\\" + std::string(200, 'P') + "\\KDV.EXE";
const char* const argv[] = {"zentu", long_path.c_str(), "/CX", "more", "words"};

// What the intake must leave: the fields from the last read of each group,
// when every read of the group delivered a line.
LaunchArgs expected(const std::string& bytes, int argc) {
  DropLineModel in(bytes);
  std::string line;
  auto group = [&](std::initializer_list<std::size_t> limits) {
    for (std::size_t limit : limits)
      if (!in.read(limit, line)) return false;
    line = c_text(line);
    return true;
  };
  LaunchArgs want;
  auto put = [](char* field, std::size_t size, const std::string& value) {
    std::string v = cut(value, size - 1);
    std::memcpy(field, v.c_str(), v.size() + 1);
  };
  if (group({50}) && line.size() > 3) put(want.port, sizeof want.port, line.substr(3, 1));
  if (group({50, 50, 80, 80})) put(want.baud, sizeof want.baud, before(line, '\n'));
  if (group({80, 80, 80, 80, 80})) put(want.first, sizeof want.first, before(line, '\n'));
  if (group({80, 80, 80, 80, 80, 80, 80, 80, 80}))
    put(want.time, sizeof want.time, before(line, '\n'));
  put(want.path, sizeof want.path, argc > 1 ? argv[1] : "");
  put(want.option, sizeof want.option, argc > 2 ? argv[2] : "");
  // Each word's leading - or / made _ in the caller's four values.
  for (char* v : {want.port, want.baud, want.time, want.first})
    for (std::size_t i = 0; v[i] != '\0'; ++i)
      if ((v[i] == '-' || v[i] == '/') && (i == 0 || v[i - 1] == ' ' || v[i - 1] == '\t'))
        v[i] = '_';
  // A port, baud or time of blanks alone, or empty, before a value with a
  // word in it is "0".
  auto has_word = [](const char* v) { return std::strspn(v, " \t") < std::strlen(v); };
  bool later = has_word(want.first);
  for (char* v : {want.time, want.port, want.baud}) {
    if (has_word(v))
      later = true;
    else if (later)
      std::strcpy(v, "0");
  }
  return want;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The input's length picks 1 to 5 arguments: 7 bytes give 1 + 2 = 3, so path and option are both
  // present. With 4 or 5, the extra words must change nothing.
  const int argc = 1 + static_cast<int>(size % 5);
  auto f = std::make_unique<FakeRun>();
  // The file is stored in lower case but opened below as DOOR.SYS, so the open also depends on the
  // host ignoring case.
  f->host.add_file("/c/BBS/NODE1/door.sys", bytes);
  LaunchArgs got;
  {
    // The inner block destroys the SourceFile before the open files are counted.
    SourceFile door_sys(f->host);
    check(door_sys.open("DOOR.SYS"), "door.sys opens");
    got = intake_drop_file(door_sys.reader, argc, argv);
  }
  check(f->host.open_files() == 0, "the drop file is closed");

  const LaunchArgs want = expected(bytes, argc);
  check_equal(field_text(got.path, "path"), want.path, "path");
  check_equal(field_text(got.option, "option"), want.option, "option");
  check_equal(field_text(got.baud, "baud"), want.baud, "baud");
  check_equal(field_text(got.port, "port"), want.port, "port");
  check_equal(field_text(got.time, "time"), want.time, "time");
  check_equal(field_text(got.first, "first"), want.first, "first");
  // No input may fill these two fields, whatever the drop file or the arguments hold.
  check_equal(field_text(got.last, "last"), "", "last");
  check_equal(field_text(got.extra, "extra"), "", "extra");
  return 0;
}
