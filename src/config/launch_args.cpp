// Caller data intake.
#include "config/launch_args.hpp"

#include "text/field_copy.hpp"
#include "text/text_fields.hpp"

namespace zentu {
namespace {

// One group of drop-file reads: the field comes from the last read, and only
// when every read of the group delivered a line.
template <std::size_t N, std::size_t Reads>
void read_group(TextReader& in, const std::size_t (&limits)[Reads], char (&field)[N],
                bool port_digit) {
  char line[drop_file_long_read];
  for (std::size_t limit : limits)
    if (!in.read_line(line, limit)) return;
  if (port_digit) {
    static_assert(N > port_chars);
    copy_span(line, field, drop_file_port_index, port_chars);
  } else {
    copy_until(line, line, '\n');
    cut_to_field(field, line);
  }
}

constexpr std::size_t S = drop_file_short_read;
constexpr std::size_t L = drop_file_long_read;

}  // namespace

LaunchArgs intake_command_line(int argc, const char* const* argv) {
  LaunchArgs a;
  auto arg = [&](int k) { return k < argc ? argv[k] : ""; };
  cut_to_field(a.path, arg(1));
  cut_to_field(a.option, arg(2));
  cut_to_field(a.baud, arg(3));
  cut_to_field(a.port, arg(4));
  cut_to_field(a.time, arg(5));
  cut_to_field(a.first, arg(6));
  cut_to_field(a.last, arg(7));
  cut_to_field(a.extra, arg(8));
  return a;
}

LaunchArgs intake_drop_file(TextReader& door_sys, int argc, const char* const* argv) {
  LaunchArgs a;
  read_group(door_sys, {S}, a.port, true);                            // line 1
  read_group(door_sys, {S, S, L, L}, a.baud, false);                  // line 5
  read_group(door_sys, {L, L, L, L, L}, a.first, false);              // line 10
  read_group(door_sys, {L, L, L, L, L, L, L, L, L}, a.time, false);   // line 19
  cut_to_field(a.path, argc > 1 ? argv[1] : "");
  cut_to_field(a.option, argc > 2 ? argv[2] : "");
  return a;
}

}  // namespace zentu
