// Fuzz target: the drop-file values of both layouts, DOOR.SYS and DOOR32.SYS,
// with the whole input as the file, against a model of the group reads.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "config/drop_file_fields.hpp"
#include "dos_text_model.hpp"
#include "fuzz_check.hpp"
#include "text/memory_streams.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

// Each pair holds the line as read, without its line end, and the value passed on from it; both
// stay empty when their group was not delivered.
struct Want {
  std::string port_read, port, baud_read, baud, first_read, first, time_read, time;
};

// The value of each group from its last read, when every read of the group
// delivered a line.
Want expected(const std::string& bytes, DropFileKind kind) {
  DropLineModel in(bytes);
  std::string line;
  // Leaves the group's last line in line, up to its first zero byte. A group that runs out has
  // moved the model to the end of its data, so every later group fails too and its values stay
  // empty.
  auto group = [&](std::initializer_list<std::size_t> limits) {
    for (std::size_t limit : limits)
      if (!in.read(limit, line)) return false;
    line = c_text(line);
    return true;
  };
  const bool door32 = kind == DropFileKind::door32_sys;
  Want w;
  if (group({50})) {
    w.port_read = before(line, '\n');
    // DOOR32.SYS gives "0" only for a leading 0; a line left empty by a zero byte gives "1", as
    // line[0] is then the terminator. In DOOR.SYS, "COM1:" gives "1", its fourth character.
    if (door32)
      w.port = line[0] == '0' ? "0" : "1";
    else if (line.size() > 3)
      w.port = line.substr(3, 1);
  }
  if (door32 ? group({50, 50}) : group({50, 50, 80, 80})) {
    w.baud_read = before(line, '\n');
    w.baud = cut(w.baud_read, baud_chars);
  }
  if (door32 ? group({80, 80, 80}) : group({80, 80, 80, 80, 80})) {
    w.first_read = before(line, '\n');
    w.first = cut(w.first_read, first_chars);
  }
  if (door32 ? group({80, 80, 80}) : group({80, 80, 80, 80, 80, 80, 80, 80, 80})) {
    w.time_read = before(line, '\n');
    w.time = cut(w.time_read, time_chars);
  }
  return w;
}

void check_kind(const std::string& bytes, DropFileKind kind) {
  StringSource source(bytes);
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  const DropFields got = read_drop_fields(*reader, layout_of(kind));
  const Want want = expected(bytes, kind);
  check_equal(got.port.read, want.port_read, "port as read");
  check_equal(got.port.passed, want.port, "port");
  check_equal(got.baud.read, want.baud_read, "baud as read");
  check_equal(got.baud.passed, want.baud, "baud");
  check_equal(got.first.read, want.first_read, "name as read");
  check_equal(got.first.passed, want.first, "name");
  check_equal(got.time.read, want.time_read, "time as read");
  check_equal(got.time.passed, want.time, "time");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check_kind(bytes, DropFileKind::door_sys);
  check_kind(bytes, DropFileKind::door32_sys);
  return 0;
}
