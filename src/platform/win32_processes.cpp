// The Windows host: may a file be executed, and start a program and wait.
#include <cstring>
#include <cwchar>

#include "platform/win32_host.hpp"
#include "text/cp437.hpp"

namespace zentu {
namespace {

// CreateProcessW takes at most 32767 characters.
constexpr std::size_t command_line_size = 32768;

HostError kind_only(HostError::Kind kind) {
  HostError e;
  e.kind = kind;
  return e;
}

// Appends text in code page 437 at out[*n]; false when it does not fit.
bool append(const char* text, wchar_t* out, std::size_t* n) {
  for (; *text; ++text) {
    if (*n + 1 >= command_line_size) return false;
    out[(*n)++] = static_cast<wchar_t>(cp437_to_unicode(static_cast<unsigned char>(*text)));
  }
  out[*n] = L'\0';
  return true;
}

// The program's path in quotes (a Windows path holds no quote), then each
// word after one blank: the program parses this tail itself, as under DOS.
bool build_command_line(const char* const* argv, wchar_t* out) {
  wchar_t program[wide_path_size];
  if (!wide_path(argv[0], program, wide_path_size)) return false;
  const std::size_t length = std::wcslen(program);
  if (length + 3 > command_line_size) return false;
  std::size_t n = 0;
  out[n++] = L'"';
  std::wmemcpy(out + n, program, length);
  n += length;
  out[n++] = L'"';
  out[n] = L'\0';
  for (const char* const* word = argv + 1; *word != nullptr; ++word) {
    if (!append(" ", out, &n) || !append(*word, out, &n)) return false;
  }
  return true;
}

}  // namespace

HostError Win32Host::may_execute(const Place& program) {
  wchar_t path[wide_path_size];
  if (!wide_path(program.path, path, wide_path_size)) return kind_only(HostError::too_long);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_host_error();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kind_only(HostError::not_a_file);
  // The right to execute, as the system will ask for it on the start.
  HANDLE h = CreateFileW(path, FILE_EXECUTE | FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    HostError e = last_host_error();
    if (e.kind == HostError::denied) e.kind = HostError::not_executable;
    return e;
  }
  const bool disk = GetFileType(h) == FILE_TYPE_DISK;
  CloseHandle(h);
  return disk ? HostError{} : kind_only(HostError::not_a_file);
}

Ended Win32Host::start_and_wait(const char* const* argv, const HostDirectory& dir) {
  Ended ended;
  // Static: the command line is too large for the stack of a small thread.
  static wchar_t command_line[command_line_size];
  wchar_t program[wide_path_size];
  wchar_t directory[wide_path_size];
  if (argv == nullptr || argv[0] == nullptr || !build_command_line(argv, command_line) ||
      !wide_path(argv[0], program, wide_path_size) ||
      !wide_path(dir.path, directory, wide_path_size)) {
    ended.error = kind_only(HostError::too_long);
    return ended;
  }
  STARTUPINFOW startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  // Handles inherited: a BBS hands a door its connection this way.
  set_game_running(true);
  if (!CreateProcessW(program, command_line, nullptr, nullptr, TRUE, 0, nullptr, directory,
                      &startup, &process)) {
    ended.error = last_host_error();
    set_game_running(false);
    return ended;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  set_game_running(false);
  ended.how = Ended::exited;
  ended.value = static_cast<int>(code);
  return ended;
}

}  // namespace zentu
