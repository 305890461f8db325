// zentu.exe and zentu286.exe: the door between a BBS and the game, on
// Windows. See zentu(1). The arguments and ZENTU_DRIVES are read from the
// system's wide strings in code page 437, as the program spells every name;
// so is ZENTU_LOG.
#include "platform/drive_map.hpp"
#include "platform/win32/arguments.hpp"
#include "platform/win32/console_events.hpp"
#include "platform/win32/host.hpp"
#include "run/event_log.hpp"
#include "run/run_sequence.hpp"

namespace {

// A variable's text with its terminator (Windows keeps at most 32767 characters).
constexpr std::size_t variable_text_size = 32768;

constexpr wchar_t drive_map_setting_wide[] = L"ZENTU_DRIVES";
constexpr wchar_t log_setting_wide[] = L"ZENTU_LOG";

constexpr bool same_name(const wchar_t* wide, const char* narrow) {
  for (; *wide != L'\0' && *narrow != '\0'; ++wide, ++narrow)
    if (*wide != static_cast<wchar_t>(*narrow)) return false;
  return *wide == L'\0' && *narrow == '\0';
}

}  // namespace

int wmain(int argc, wchar_t** wargv) {
  static_assert(same_name(drive_map_setting_wide, zentu::drive_map_setting));
  static_assert(same_name(log_setting_wide, zentu::log_setting));
  // DLLs only from the system's own directory: none from the game's folder,
  // the current directory or PATH, for this process (ws2_32's providers
  // included); the programs it starts choose their own.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
  zentu::install_console_event_handling();
  // In static storage: nothing of the run is allocated.
  static zentu::Cp437Arguments arguments;
  static char drive_map[variable_text_size];
  static char log_path[variable_text_size];
  if (!zentu::cp437_arguments(argc, wargv, arguments)) arguments.argc = 0;
  const bool mapped = zentu::cp437_variable(drive_map_setting_wide, drive_map, sizeof drive_map);
  static zentu::Win32Host host(mapped ? drive_map : nullptr);
  const bool logged = zentu::cp437_variable(log_setting_wide, log_path, sizeof log_path);
  const int code =
      zentu::run_zentu(host, arguments.argc, arguments.argv, logged ? log_path : nullptr);
  zentu::mark_run_finished();
  return code;
}
