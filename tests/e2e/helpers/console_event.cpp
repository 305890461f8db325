// For the end-to-end tests on Windows: starts a program on this console,
// once the file READY exists (the game has started) sends a console control
// event to every process on the console (this one ignores it), waits for the
// program, and ends with its exit code.
//
//   console_event c|break READY PROGRAM [TAIL...]
//
// The program's command line is PROGRAM in quotes followed by the TAIL words,
// each after one blank. Exit code 120 for a usage error, 121 when the program
// cannot be started, 122 when the event cannot be sent or READY did not come
// while the program ran (the program is still waited for). Under wine there
// is a console only on a terminal, and only Ctrl-C can be sent (wine 8
// refuses Ctrl-Break for a whole console).
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

BOOL WINAPI outlive(DWORD) { return TRUE; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4 || (std::wcscmp(argv[1], L"c") != 0 && std::wcscmp(argv[1], L"break") != 0))
    return 120;
  const DWORD event = argv[1][0] == L'c' ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
  const wchar_t* ready = argv[2];
  std::wstring command = L"\"" + std::wstring(argv[3]) + L"\"";
  for (int i = 4; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  // This process outlives the event. (Not SetConsoleCtrlHandler(nullptr,
  // TRUE): a child would inherit that and never hear Ctrl-C.)
  SetConsoleCtrlHandler(outlive, TRUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[3], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    return 121;
  CloseHandle(process.hThread);
  bool came = false;
  while (!came && WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT)
    came = GetFileAttributesW(ready) != INVALID_FILE_ATTRIBUTES;
  const bool sent = came && GenerateConsoleCtrlEvent(event, 0) != 0;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return sent ? static_cast<int>(code) : 122;
}
