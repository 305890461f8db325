// Fuzz target: reading "zentu.cfg", with the whole input as the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "config/interface_config.hpp"
#include "dos_text_model.hpp"
#include "fuzz_check.hpp"
#include "run/fake_run.hpp"
#include "run/steps.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

// The 13 values the file must give, in line order; line 1 is read and not
// kept. A failed read leaves its value and every later one empty.
struct Expected {
  std::string values[13];
};

Expected expected(const std::string& bytes) {
  DosTextModel in(bytes);
  Expected want;
  std::string line;
  for (int i = 0; i < 13; ++i) {
    // A read takes at most 49 characters on the first three lines and 79 after that, and the rest
    // of a longer line becomes the next value. A second line of 60 characters gives 49 to the
    // system name and the other 11 to the sysop name.
    if (!in.read(i < 3 ? 50 : 80, line)) break;
    const std::string text = c_text(line);
    switch (i) {
      case 1:
        want.values[i] = cut(before(text, '\n'), 49);
        break;
      case 2:
        want.values[i] = cut(before(text, '\n'), 29);
        break;
      case 4: {  // the note: 28 characters at most, then its line end
        // The line end is set aside before the cut and put back after it, so a note of 40
        // characters keeps 28 plus its line end. A note that filled its read, or was cut by a zero
        // byte, has no line end here and gets none.
        const bool had_end = !text.empty() && text.back() == '\n';
        std::string note = cut(had_end ? text.substr(0, text.size() - 1) : text, 28);
        want.values[i] = had_end ? note + "\n" : note;
        break;
      }
      // The bulletin start and end texts keep their line end, unlike the names and paths.
      case 11:
      case 12:
        want.values[i] = text;
        break;
      default:
        want.values[i] = before(text, '\n');
    }
  }
  return want;
}

// Only the first two characters count, in either case: "NO", "none" and "north.txt" are all
// disabled, a single "N" is not.
bool disabled(const std::string& path) {
  return path.size() >= 2 && (path[0] == 'N' || path[0] == 'n') &&
         (path[1] == 'O' || path[1] == 'o');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto f = std::make_unique<FakeRun>();
  f->host.add_file("/c/BBS/NODE1/zentu.cfg", bytes);
  InterfaceConfig c;
  SourceReport report;
  // This holds for every input, an empty file included: missing lines leave empty values and do
  // not end the run.
  check(read_interface_config(f->host, c, report) == Stop::none,
        "an existing zentu.cfg is read without ending the run");
  check(f->host.open_files() == 0, "zentu.cfg is closed");

  const Expected want = expected(bytes);
  check_equal(field_text(c.system_name, "system_name"), want.values[1], "system_name");
  check_equal(field_text(c.sysop_name, "sysop_name"), want.values[2], "sysop_name");
  check_equal(field_text(c.note_path, "note_path"), want.values[3], "note_path");
  check_equal(field_text(c.note_text, "note_text"), want.values[4], "note_text");
  const char* paths[] = {c.ranks_plain_path, c.ranks_ansi_path, c.info_plain_path,
                         c.info_ansi_path,   c.fame_plain_path, c.fame_ansi_path};
  check_equal(field_text(c.ranks_plain_path, "ranks_plain_path"), want.values[5], "line 6");
  check_equal(field_text(c.ranks_ansi_path, "ranks_ansi_path"), want.values[6], "line 7");
  check_equal(field_text(c.info_plain_path, "info_plain_path"), want.values[7], "line 8");
  check_equal(field_text(c.info_ansi_path, "info_ansi_path"), want.values[8], "line 9");
  check_equal(field_text(c.fame_plain_path, "fame_plain_path"), want.values[9], "line 10");
  check_equal(field_text(c.fame_ansi_path, "fame_ansi_path"), want.values[10], "line 11");
  check_equal(field_text(c.bulletin_start_text, "bulletin_start_text"), want.values[11],
              "bulletin_start_text");
  check_equal(field_text(c.bulletin_end_text, "bulletin_end_text"), want.values[12],
              "bulletin_end_text");
  for (int i = 0; i < 6; ++i)
    check(is_disabled_path(paths[i]) == disabled(want.values[5 + i]), "disabled path rule");
  check(is_disabled_path(c.note_path) == disabled(want.values[3]), "disabled note path");
  return 0;
}
