// The Windows host: may a file be executed, and start a program and wait.
#include <cstring>
#include <cwchar>
#include <string_view>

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

bool put_word(const char* word, wchar_t* out, std::size_t* n);

// The program's path in quotes (a Windows path holds no quote), then the
// command tail exactly as it was built: the program parses it itself, as
// under DOS. Without a tail (a runner, whose words come from its template)
// the words of argv, quoted as its C runtime splits them. False when it
// does not fit.
bool build_command_line(const char* const* argv, std::string_view tail, wchar_t* out) {
  const char* program_path = argv[0];
  wchar_t program[wide_path_size];
  if (!wide_path(program_path, program, wide_path_size)) return false;
  const std::size_t length = std::wcslen(program);
  if (length + 3 + tail.size() > command_line_size) return false;
  std::size_t n = 0;
  out[n++] = L'"';
  std::wmemcpy(out + n, program, length);
  n += length;
  out[n++] = L'"';
  out[n] = L'\0';
  if (tail.empty()) {
    for (const char* const* word = argv + 1; *word != nullptr; ++word)
      if (!put_word(*word, out, &n)) return false;
    return true;
  }
  for (const char c : tail)
    out[n++] = static_cast<wchar_t>(cp437_to_unicode(static_cast<unsigned char>(c)));
  out[n] = L'\0';
  return true;
}

// Appends c at out[*n]; false when it does not fit.
bool put(wchar_t c, wchar_t* out, std::size_t* n) {
  if (*n + 1 >= command_line_size) return false;
  out[(*n)++] = c;
  return true;
}

// word as the C runtime of a Windows program splits it back: in quotes when
// it is empty or holds a blank or a quote, a quote as \", the backslashes
// before a quote (or the closing one) doubled.
bool put_word(const char* word, wchar_t* out, std::size_t* n) {
  const bool quoted = *word == '\0' || std::strpbrk(word, " \t\"") != nullptr;
  if (!put(L' ', out, n) || (quoted && !put(L'"', out, n))) return false;
  std::size_t backslashes = 0;
  for (const char* p = word;; ++p) {
    const bool at_end = *p == '\0';
    if (*p == '\\') {
      ++backslashes;
      continue;
    }
    const std::size_t times = at_end ? (quoted ? 2 : 1) : (*p == '"' ? 2 : 1);
    for (std::size_t k = 0; k < backslashes * times; ++k)
      if (!put(L'\\', out, n)) return false;
    backslashes = 0;
    if (at_end) break;
    if (*p == '"' && !put(L'\\', out, n)) return false;
    if (!put(static_cast<wchar_t>(cp437_to_unicode(static_cast<unsigned char>(*p))), out, n))
      return false;
  }
  if (quoted && !put(L'"', out, n)) return false;
  out[*n] = L'\0';
  return true;
}

// An inheritable copy of handle for the program, or INVALID_HANDLE_VALUE.
HANDLE inheritable(HANDLE handle) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return INVALID_HANDLE_VALUE;
  return copy;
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

HostError Win32Host::may_start(const Place& program) {
  if (HostError why = may_execute(program); why.failed()) return why;
  const Opened o = open_read(program);
  if (o.file == no_file) return o.error;
  char head[2] = {};
  const long n = read(o.file, head, sizeof head);
  close(o.file);
  // A Windows program (and a DOS .EXE) starts with "MZ".
  if (n != 2 || head[0] != 'M' || head[1] != 'Z') {
    HostError e = kind_only(HostError::refused);
    e.code = static_cast<int>(ERROR_BAD_EXE_FORMAT);
    return e;
  }
  return {};
}

Ended Win32Host::start_and_wait(const StartRequest& request) {
  Ended ended;
  // Static: the command line is too large for the stack of a small thread.
  static wchar_t command_line[command_line_size];
  wchar_t program[wide_path_size];
  wchar_t directory[wide_path_size];
  if (request.argv == nullptr || request.argv[0] == nullptr || request.directory == nullptr ||
      !build_command_line(request.argv, request.tail, command_line) ||
      !wide_path(request.argv[0], program, wide_path_size) ||
      !wide_path(request.directory->path, directory, wide_path_size)) {
    ended.error = kind_only(HostError::too_long);
    return ended;
  }
  STARTUPINFOW startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  HANDLE output = INVALID_HANDLE_VALUE;
  if (request.output != no_file) {
    OpenFile* f = slot(request.output);
    if (f != nullptr) output = inheritable(f->handle);
    if (output == INVALID_HANDLE_VALUE) {
      ended.error = f == nullptr ? kind_only(HostError::other) : last_host_error();
      return ended;
    }
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  // Handles inherited: a BBS hands a door its connection this way.
  set_game_running(true);
  // With an extension the program is named by the command line alone, as
  // Windows wants it for a DOS program (NTVDM on 32-bit Windows); without
  // one, by its path, so that Windows does not add ".exe" to the name.
  const char* name = std::strrchr(request.argv[0], '/');
  name = name != nullptr ? name + 1 : request.argv[0];
  const wchar_t* application = std::strchr(name, '.') != nullptr ? nullptr : program;
  const BOOL started = CreateProcessW(application, command_line, nullptr, nullptr, TRUE, 0, nullptr,
                                      directory, &startup, &process);
  if (!started) ended.error = last_host_error();
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (!started) {
    set_game_running(false);
    return ended;
  }
  CloseHandle(process.hThread);
  if (request.started != nullptr) request.started(request.started_context);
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
