// zentu.exe and zentu286.exe: the door between a BBS and the game, on
// Windows. See zentu(1). The arguments and ZENTU_DRIVES are read from the
// system's wide strings in code page 437, as the program spells every name.
#include "platform/drive_map.hpp"
#include "platform/win32_arguments.hpp"
#include "platform/win32_console_events.hpp"
#include "platform/win32_host.hpp"
#include "run/run_sequence.hpp"

namespace {

// The ZENTU_DRIVES text with its terminator.
constexpr std::size_t drive_map_text_size = 32768;

const wchar_t drive_map_setting_wide[] = L"ZENTU_DRIVES";

}  // namespace

int wmain(int argc, wchar_t** wargv) {
  static_assert(sizeof drive_map_setting_wide / sizeof drive_map_setting_wide[0] ==
                    sizeof zentu::drive_map_setting,
                "the wide name spells the setting");
  zentu::install_console_event_handling();
  // In static storage: nothing of the run is allocated.
  static zentu::Cp437Arguments arguments;
  static char drive_map[drive_map_text_size];
  if (!zentu::cp437_arguments(argc, wargv, arguments)) arguments.argc = 0;
  const bool mapped =
      zentu::cp437_variable(drive_map_setting_wide, drive_map, sizeof drive_map);
  static zentu::Win32Host host(mapped ? drive_map : nullptr);
  const int code = zentu::run_zentu(host, arguments.argc, arguments.argv);
  zentu::mark_run_finished();
  return code;
}
