// Caller data intake.
#include "run/launch_args.hpp"

#include <cstring>

#include "platform/text_reader.hpp"
#include "text/text_fields.hpp"

namespace zentu {
namespace {

// A value longer than its field is cut to the field's capacity.
template <std::size_t N>
void take(char (&field)[N], const char* value) {
  std::size_t n = std::strlen(value);
  if (n > N - 1) n = N - 1;
  std::memcpy(field, value, n);
  field[n] = '\0';
}

// One group of drop-file reads: the field comes from the last read, and only
// when every read of the group delivered a line.
template <std::size_t N>
void read_group(TextReader& in, const int* limits, int count, char (&field)[N],
                bool port_digit) {
  char line[80];
  // Each read overwrites line, so only the last one counts. A read that fails leaves the field
  // with the value it had before the call.
  for (int i = 0; i < count; ++i)
    if (!in.read_line(line, static_cast<std::size_t>(limits[i]))) return;
  if (port_digit) {
    copy_span(line, field, 3, 1);
  } else {
    // The line is cut at its newline first, so that the newline does not end up in the field.
    copy_until(line, line, '\n');
    take(field, line);
  }
}

}  // namespace

void intake_command_line(LaunchArgs& args, int argc, const char* const* argv) {
  // The two arrays must keep the same order: a char pointer no longer knows its array's size, so
  // sizes supplies it.
  char* const fields[] = {args.path, args.option, args.baud, args.port,
                          args.time, args.first,  args.last, args.extra};
  const std::size_t sizes[] = {sizeof args.path, sizeof args.option, sizeof args.baud,
                               sizeof args.port, sizeof args.time,   sizeof args.first,
                               sizeof args.last, sizeof args.extra};
  for (int k = 1; k <= 8; ++k) {
    char* field = fields[k - 1];
    const std::size_t size = sizes[k - 1];
    // Cleared before the argc test, so a missing argument also removes an older value. With argc
    // 3, path and option are filled and the other six end empty.
    field[0] = '\0';
    if (k >= argc) continue;
    std::size_t n = std::strlen(argv[k]);
    // One byte is kept for the terminator: in the six bytes of baud, "115200" becomes "11520".
    if (n > size - 1) n = size - 1;
    std::memcpy(field, argv[k], n);
    field[n] = '\0';
  }
}

void intake_drop_file(LaunchArgs& args, TextReader& door_sys, int argc,
                      const char* const* argv) {
  static constexpr int group1[] = {50};
  static constexpr int group2[] = {50, 50, 80, 80};
  static constexpr int group3[] = {80, 80, 80, 80, 80};
  static constexpr int group4[] = {80, 80, 80, 80, 80, 80, 80, 80, 80};
  // The groups share one reader and must run in this order. When all reads succeed, port comes
  // from read 1, baud from read 5, first from read 10 and time from read 19.
  read_group(door_sys, group1, 1, args.port, true);
  read_group(door_sys, group2, 4, args.baud, false);
  read_group(door_sys, group3, 5, args.first, false);
  read_group(door_sys, group4, 9, args.time, false);
  door_sys.close();
  // Only path and option come from the command line here; last and extra are not touched.
  take(args.path, argc > 1 ? argv[1] : "");
  take(args.option, argc > 2 ? argv[2] : "");
}

}  // namespace zentu
