// Taking the caller's data.
#include "run/source_file.hpp"
#include "run/steps.hpp"

namespace zentu {

Stop take_caller_data(Host& host, int argc, const char* const* argv, LaunchArgs& args) {
  const int n = argc - 1;
  if (n >= 5) {
    args = intake_command_line(argc, argv);
    return Stop::none;
  }
  SourceFile door_sys(host);
  if (!door_sys.open("door.sys")) return Stop::long_usage;
  if (n <= 1) return Stop::short_usage;
  args = intake_drop_file(door_sys.reader, argc, argv);
  return Stop::none;
}

}  // namespace zentu
