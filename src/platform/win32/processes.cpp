// The Windows host: may a file be executed, and start a program and wait.
#include "platform/win32/serial_relay.hpp"
// After Winsock's headers (serial_relay.hpp).
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/serial_bridge.hpp"
#include "platform/win32/door_socket.hpp"
#include "platform/win32/host.hpp"
#include "text/ascii_case.hpp"
#include "text/cp437.hpp"
#include "text/interpreter_tail.hpp"

namespace zentu {
namespace {

// CreateProcessW takes at most 32767 characters.
constexpr std::size_t command_line_size = 32768;

HostError kind_only(HostError::Kind kind) {
  HostError e;
  e.kind = kind;
  return e;
}

// What makes put_word quote a word: for a C runtime a blank or a quote; for
// cmd.exe also each byte it would act on outside quotes.
constexpr const char* quote_for_runtime = " \t\"";
constexpr const char* quote_for_batch = " \t\"&|<>^(),;=";

bool put_word(const char* word, const char* quote_when, wchar_t* out, std::size_t* n);
bool put(wchar_t c, wchar_t* out, std::size_t* n);

// A file name ending in ".bat" or ".cmd", any case; the dots and blanks
// that Windows drops from the end of a name are not counted.
bool is_batch_name(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  return same_ignoring_case(ext, ".bat") || same_ignoring_case(ext, ".cmd");
}

std::string_view name_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// The system's own cmd.exe, never one found on PATH or named by COMSPEC.
bool interpreter_path(wchar_t* out) {
  constexpr wchar_t name[] = L"\\cmd.exe";
  const UINT n = GetSystemDirectoryW(out, static_cast<UINT>(wide_path_size));
  if (n == 0 || n + sizeof name / sizeof name[0] > wide_path_size) return false;
  std::wmemcpy(out + n, name, sizeof name / sizeof name[0]);
  return true;
}

// Appends the tail in code page 437, each byte cmd.exe acts on as '_';
// false when it does not fit.
bool put_masked_tail(std::string_view tail, wchar_t* out, std::size_t* n) {
  for (const char c : tail) {
    const unsigned char u = static_cast<unsigned char>(c);
    const char16_t shown =
        batch_masks(u) ? static_cast<char16_t>(masked_byte) : cp437_to_unicode(u);
    if (!put(static_cast<wchar_t>(shown), out, n)) return false;
  }
  out[*n] = L'\0';
  return true;
}

// "INTERPRETER" /d /v:off /s /c ""PATH" REST", REST the tail with each byte
// cmd.exe acts on made '_', or, without a tail, the words of argv, each in
// quotes where cmd.exe would act on it. The caller has made sure that no
// word holds '"', '%' or '!'. False when it does not fit.
bool build_batch_command_line(const wchar_t* interpreter, const char* const* argv,
                              std::string_view tail, wchar_t* out) {
  constexpr wchar_t switches[] = L" /d /v:off /s /c \"\"";
  wchar_t program[wide_path_size];
  if (!wide_path(argv[0], program, wide_path_size)) return false;
  std::size_t n = 0;
  if (!put(L'"', out, &n)) return false;
  for (const wchar_t* p = interpreter; *p; ++p)
    if (!put(*p, out, &n)) return false;
  if (!put(L'"', out, &n)) return false;
  for (const wchar_t* p = switches; *p; ++p)
    if (!put(*p, out, &n)) return false;
  for (const wchar_t* p = program; *p; ++p)
    if (!put(*p, out, &n)) return false;
  if (!put(L'"', out, &n)) return false;
  out[n] = L'\0';
  if (!tail.empty()) {
    if (!put_masked_tail(tail, out, &n)) return false;
  } else {
    for (const char* const* word = argv + 1; *word != nullptr; ++word)
      if (!put_word(*word, quote_for_batch, out, &n)) return false;
  }
  if (!put(L'"', out, &n)) return false;
  out[n] = L'\0';
  return true;
}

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
      if (!put_word(*word, quote_for_runtime, out, &n)) return false;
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
// it is empty or holds a byte of quote_when, a quote as \", the backslashes
// before a quote (or the closing one) doubled.
bool put_word(const char* word, const char* quote_when, wchar_t* out, std::size_t* n) {
  const bool quoted = *word == '\0' || std::strpbrk(word, quote_when) != nullptr;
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

// The handles a started program inherits, and nothing else of this
// process's (its log, temporaries, held programs and directories): its
// standard handles, made inheritable copies here, and the caller's socket
// for a runner's {socket}. Closed again once the start is made.
class Inherited {
 public:
  Inherited() = default;
  ~Inherited() {
    for (std::size_t i = 0; i < copies_; ++i) CloseHandle(handles_[i]);
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  Inherited(const Inherited&) = delete;
  Inherited& operator=(const Inherited&) = delete;

  // An inheritable copy of handle, kept in the list (the value itself for
  // none and for an old console handle); false when it cannot be made.
  bool copy(HANDLE handle, HANDLE& out) {
    out = handle;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return true;
    // A console handle of Windows 7 and older (its two low bits set) is no
    // kernel handle: the console hands it on, and in the list it would fail
    // the start.
    if ((reinterpret_cast<ULONG_PTR>(handle) & 3) == 3) return true;
    HANDLE made = inheritable(handle);
    if (made == INVALID_HANDLE_VALUE) return false;
    handles_[count_++] = made;
    ++copies_;
    out = made;
    return true;
  }
  // The socket itself, made inheritable (a socket's copy is no socket of
  // its provider's); it must follow every copy.
  bool add_socket(HANDLE socket) {
    if (!SetHandleInformation(socket, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return false;
    handles_[count_++] = socket;
    return true;
  }
  // Whether any handle is inherited at all.
  bool any() const { return count_ > 0; }
  // The attribute list naming exactly these handles, into startup.
  bool attach(STARTUPINFOEXW& startup) {
    if (count_ == 0) return true;
    SIZE_T size = sizeof storage_;
    if (!InitializeProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_),
                                           1, 0, &size))
      return false;
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_);
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                   count_ * sizeof handles_[0], nullptr, nullptr))
      return false;
    startup.lpAttributeList = list_;
    return true;
  }

 private:
  static HANDLE inheritable(HANDLE handle) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
      return INVALID_HANDLE_VALUE;
    return copy;
  }
  HANDLE handles_[4] = {};
  std::size_t count_ = 0;
  std::size_t copies_ = 0;  // the first copies_ of handles_ are this list's own
  alignas(8) unsigned char storage_[128] = {};
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A DOS program: an "MZ" header whose e_lfanew leads to no "PE\0\0".
// Windows wants one named by the command line alone (NTVDM on 32-bit
// Windows); every other program is named by its path as well.
bool is_dos_image(const wchar_t* path) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  unsigned char head[0x40] = {};
  DWORD got = 0;
  bool dos = ReadFile(h, head, sizeof head, &got, nullptr) && got >= 2 &&
             ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'));
  if (dos && got == sizeof head) {
    const LONG at = static_cast<LONG>(head[0x3C] | head[0x3D] << 8 | head[0x3E] << 16 |
                                      static_cast<unsigned>(head[0x3F]) << 24);
    unsigned char signature[4] = {};
    DWORD n = 0;
    if (at > 0 && SetFilePointer(h, at, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
        ReadFile(h, signature, sizeof signature, &n, nullptr) && n == 4)
      dos = !(signature[0] == 'P' && signature[1] == 'E' && signature[2] == 0 && signature[3] == 0);
  }
  CloseHandle(h);
  return dos;
}

// ERROR_FILENAME_EXCED_RANGE: beyond what CreateProcessW starts.
HostError too_long_to_start() {
  HostError e = kind_only(HostError::too_long);
  e.code = static_cast<int>(ERROR_FILENAME_EXCED_RANGE);
  return e;
}

}  // namespace

HostError Win32Host::may_execute(const Place& program) {
  // A device's name is never opened: the system would reach the device.
  if (is_device_name(program.name())) return device_name_error();
  // CreateProcessW takes no path longer than MAX_PATH for the program or
  // for the directory it starts in (the program's own, for a game).
  const std::size_t directory_length = program.name_at > 0 ? program.name_at - 1 : 0;
  if (std::strlen(program.path) > start_path_limit || directory_length > start_directory_limit)
    return too_long_to_start();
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
  const HostError why = disk ? follow_rule(h, path, program.given_host_path) : HostError{};
  CloseHandle(h);
  if (!disk) return kind_only(HostError::not_a_file);
  return why.failed() ? why : trusted_program(program);
}

bool Win32Host::is_batch_file(const Place& program) { return is_batch_name(program.name()); }

HostError Win32Host::may_start(const Place& program) {
  if (HostError why = may_execute(program); why.failed()) return why;
  // cmd.exe reads a batch file whatever its first bytes.
  if (is_batch_file(program))
    return batch_passes_word(program.path) ? HostError{} : kind_only(HostError::not_quotable);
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

HostError Win32Host::check_socket(std::string_view socket) { return socket_in_hand(socket); }

Host::TailFit Win32Host::fit_runner_tail(char* tail) {
  TailFit fit;
  // An ANSI program gets its command line in the system's ANSI code page:
  // a character without a byte there arrives as another (the code page's
  // best fit, such as U+00A5 as '\' in code page 932), and a '\' or '"'
  // byte inside a character's bytes ends or escapes a word for a C runtime
  // that reads byte by byte. UTF-8 carries every character back as itself.
  const UINT code_page = GetACP();
  fit.code_page = code_page;
  for (char* p = tail; *p != '\0'; ++p) {
    if (*p == '"') {
      *p = masked_byte;
      continue;
    }
    if (*p == '\\' || code_page == CP_UTF8) continue;
    const wchar_t wide = static_cast<wchar_t>(cp437_to_unicode(static_cast<unsigned char>(*p)));
    char bytes[8];
    BOOL defaulted = FALSE;
    const int n = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes,
                                      static_cast<int>(sizeof bytes), nullptr, &defaulted);
    wchar_t back[4];
    const int m =
        n > 0 ? MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes, n, back, 4) : 0;
    const bool lands_on_quote_or_escape =
        std::memchr(bytes, '\\', n > 0 ? static_cast<std::size_t>(n) : 0) != nullptr ||
        std::memchr(bytes, '"', n > 0 ? static_cast<std::size_t>(n) : 0) != nullptr;
    if (n <= 0 || defaulted || m != 1 || back[0] != wide || lands_on_quote_or_escape) {
      *p = masked_byte;
      ++fit.changed;
    }
  }
  return fit;
}

Ended Win32Host::start_and_wait(const StartRequest& request) {
  Ended ended;
  // The held files are closed once the start is made, whatever came of it.
  const auto release_held = [&] {
    for (const FileHandle held : request.held)
      if (held != no_file) close(held);
  };
  // Static: the command line is too large for the stack of a small thread.
  static wchar_t command_line[command_line_size];
  wchar_t program[wide_path_size];
  wchar_t directory[wide_path_size];
  if (request.argv == nullptr || request.argv[0] == nullptr || request.directory == nullptr) {
    release_held();
    ended.error = kind_only(HostError::other);
    return ended;
  }
  // A batch file goes to cmd.exe, which reads the whole command line: none
  // of its words may hold what cmd.exe expands or ends quotes with.
  const bool batch = is_batch_name(name_of(request.argv[0]));
  if (batch) {
    for (const char* const* word = request.argv; *word != nullptr; ++word) {
      if (!batch_passes_word(*word)) {
        release_held();
        ended.error = kind_only(HostError::not_quotable);
        return ended;
      }
    }
  }
  wchar_t interpreter[wide_path_size];
  const bool built =
      batch ? interpreter_path(interpreter) &&
                  build_batch_command_line(interpreter, request.argv, request.tail, command_line)
            : build_command_line(request.argv, request.tail, command_line);
  if (!built || !wide_path(request.argv[0], program, wide_path_size) ||
      !wide_path(request.directory->path, directory, wide_path_size)) {
    release_held();
    ended.error = kind_only(HostError::too_long);
    return ended;
  }
  if (std::strlen(request.argv[0]) > start_path_limit ||
      std::strlen(request.directory->path) > start_directory_limit) {
    release_held();
    ended.error = too_long_to_start();
    return ended;
  }
  // A runner named by its path is judged here as every program is: links
  // on its way by their owners (a game's candidate was judged by may_execute).
  HANDLE image = CreateFileW(program, FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (image == INVALID_HANDLE_VALUE) {
    ended.error = last_host_error();
    release_held();
    return ended;
  }
  ended.error = follow_rule(image, program, true);
  CloseHandle(image);
  if (ended.error.failed()) {
    release_held();
    return ended;
  }
  // Only the standard handles (the output file's copy in place of output
  // and error when one is given) and a runner's socket are inherited.
  STARTUPINFOEXW startup;
  std::memset(&startup, 0, sizeof startup);
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  Inherited inherited;
  // Through the serial bridge only the relay reads the caller's keys and
  // writes to the caller: the runner's own streams go to the null device
  // (its output to the log when one is given).
  const bool bridged =
      request.bridge != nullptr && request.bridge->open && bridge_listener_ != INVALID_SOCKET;
  HANDLE null_device = INVALID_HANDLE_VALUE;
  if (bridged)
    null_device =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  const struct NullClose {
    HANDLE h;
    ~NullClose() {
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  } null_close = {null_device};
  HANDLE input = bridged ? null_device : GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = bridged ? null_device : GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE error_output = bridged ? null_device : GetStdHandle(STD_ERROR_HANDLE);
  if (request.output != no_file) {
    OpenFile* f = slot(request.output);
    if (f == nullptr) {
      ended.error = kind_only(HostError::other);
      release_held();
      return ended;
    }
    output = error_output = f->handle;
  }
  STARTUPINFOW& standard = startup.StartupInfo;
  const bool copied = inherited.copy(input, standard.hStdInput) &&
                      inherited.copy(output, standard.hStdOutput) &&
                      (error_output == output ? (standard.hStdError = standard.hStdOutput, true)
                                              : inherited.copy(error_output, standard.hStdError));
  if (!copied) {
    ended.error = last_host_error();
    release_held();
    return ended;
  }
  // The caller's socket (DOOR32.SYS line 2), checked to be one, for the runner.
  if (!request.socket.empty()) {
    std::uintptr_t value = 0;
    if (const HostError why = socket_in_hand(request.socket); why.failed()) {
      ended.error = why;
      release_held();
      return ended;
    }
    socket_value(request.socket, value);
    // Through the bridge the caller's socket is the relay's alone: not
    // inheritable at all (a system that ignored the list would hand it on).
    if (bridged) SetHandleInformation(reinterpret_cast<HANDLE>(value), HANDLE_FLAG_INHERIT, 0);
    if (!bridged && !inherited.add_socket(reinterpret_cast<HANDLE>(value))) {
      ended.error = last_host_error();
      release_held();
      return ended;
    }
  }
  if (!inherited.attach(startup)) {
    ended.error = last_host_error();
    release_held();
    return ended;
  }
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  set_game_running(true);
  // Named by its path, so that Windows neither looks for it by the command
  // line's first word nor adds ".exe" to it; a DOS program by the command
  // line alone, as Windows wants it (NTVDM on 32-bit Windows); a batch file
  // by the interpreter's path.
  const wchar_t* application = batch ? interpreter : is_dos_image(program) ? nullptr : program;
  if (bridged) {
    const Ended done =
        start_bridged(request, application, command_line, directory, startup, inherited.any());
    release_held();
    set_game_running(false);
    return done;
  }
  const DWORD flags = inherited.any() ? EXTENDED_STARTUPINFO_PRESENT : 0;
  const BOOL started =
      CreateProcessW(application, command_line, nullptr, nullptr, inherited.any() ? TRUE : FALSE,
                     flags, nullptr, directory, &startup.StartupInfo, &process);
  if (!started) ended.error = last_host_error();
  release_held();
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

// The runner started suspended, put in a job of its own (nested in any job
// this process is in) that ends its whole tree when closed, then let run
// while the relay joins it to the caller; without a job only the runner is
// ended on a hang-up.
Ended Win32Host::start_bridged(const StartRequest& request, const wchar_t* application,
                               wchar_t* command_line, const wchar_t* directory,
                               STARTUPINFOEXW& startup, bool inherit) {
  Ended ended;
  RelayReport& report = request.bridge->relay;
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    std::memset(&limits, 0, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      report.job_error = GetLastError();
      CloseHandle(job);
      job = nullptr;
    }
  } else {
    report.job_error = GetLastError();
  }
  PROCESS_INFORMATION process;
  std::memset(&process, 0, sizeof process);
  const DWORD flags = CREATE_SUSPENDED | (inherit ? EXTENDED_STARTUPINFO_PRESENT : 0);
  if (!CreateProcessW(application, command_line, nullptr, nullptr, inherit ? TRUE : FALSE, flags,
                      nullptr, directory, &startup.StartupInfo, &process)) {
    ended.error = last_host_error();
    if (job != nullptr) CloseHandle(job);
    return ended;
  }
  if (job != nullptr && !AssignProcessToJobObject(job, process.hProcess)) {
    report.job_error = GetLastError();
    CloseHandle(job);
    job = nullptr;
  }
  report.no_job = job == nullptr;
  set_runner_job(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  if (request.started != nullptr) request.started(request.started_context);
  Win32RelayEnds ends;
  ends.listener = static_cast<SOCKET>(bridge_listener_);
  bridge_listener_ = INVALID_SOCKET;  // the relay closes it
  ends.runner = process.hProcess;
  ends.job = job;
  std::uintptr_t value = 0;
  if (!request.socket.empty() && socket_value(request.socket, value))
    ends.caller_socket = static_cast<SOCKET>(value);
  ends.caller_in = GetStdHandle(STD_INPUT_HANDLE);
  ends.caller_out = GetStdHandle(STD_OUTPUT_HANDLE);
  ends.cr_nul = request.bridge->cr_nul;
  ends.watch = request.bridge->watch;
  // The runner has read its configuration once it connects: gone then.
  ends.accepted = [](void* host) { static_cast<Win32Host*>(host)->remove_bridge_configuration(); };
  ends.accepted_context = this;
  {
    RawConsole console(ends.caller_socket == INVALID_SOCKET);
    report.raw_terminal = console.raw();
    relay_serial(ends, report);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  set_runner_job(nullptr, nullptr);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (job != nullptr) CloseHandle(job);  // the runner's tree ends with it
  ended.how = Ended::exited;
  ended.value = static_cast<int>(code);
  return ended;
}

}  // namespace zentu
