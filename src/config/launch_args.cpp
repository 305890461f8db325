// Caller data intake.
#include "config/launch_args.hpp"

#include <cstring>

#include "text/field_copy.hpp"

namespace zentu {

LaunchArgs intake_command_line(int argc, const char* const* argv) {
  LaunchArgs a;
  // The bound is tested before argv is indexed, so a short command line is not read past its end:
  // with argc 7, arg(6) is the last real argument and arg(7) and arg(8) give "".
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

LaunchArgs intake_drop_fields(const DropFields& fields, int argc, const char* const* argv) {
  LaunchArgs a;
  cut_to_field(a.port, fields.port.passed);
  cut_to_field(a.baud, fields.baud.passed);
  // A whole name such as "John Smith" stays together in first; last and extra keep their empty
  // defaults on this path.
  cut_to_field(a.first, fields.first.passed);
  cut_to_field(a.time, fields.time.passed);
  // Copies the full array, terminator included, so the source must hold at least sizeof a.socket
  // bytes.
  std::memcpy(a.socket, fields.socket, sizeof a.socket);
  cut_to_field(a.path, argc > 1 ? argv[1] : "");
  cut_to_field(a.option, argc > 2 ? argv[2] : "");
  return a;
}

LaunchArgs intake_drop_file(TextReader& door_sys, int argc, const char* const* argv) {
  return intake_drop_fields(read_drop_fields(door_sys, door_sys_layout), argc, argv);
}

}  // namespace zentu
