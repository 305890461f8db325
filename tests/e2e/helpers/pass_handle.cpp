// For the end-to-end tests on Windows: a BBS's way of handing a door the
// caller's connection (DOOR32.SYS line 2), with a file standing in for the
// socket, and a runner that writes through the handle it is given.
//
//   pass_handle give FILE DOOR32 PROGRAM [ARGS...]
//   pass_handle write HANDLE TEXT
//
// give: opens FILE for appending, starts PROGRAM (its command line PROGRAM
// in quotes and the ARGS after one blank each) suspended and inheriting
// nothing, duplicates the handle into it (not inheritable there either, as
// a BBS's DuplicateHandle leaves it), writes DOOR32 as a telnet drop file
// naming that handle, lets the program run, waits for it and ends with its
// exit code. write: writes TEXT and CR LF to HANDLE (decimal). Exit code 120
// for a usage error, 121 when FILE, DOOR32 or PROGRAM fails, 123 when the
// write fails.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

int give(int argc, wchar_t** argv) {
  HANDLE file = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 121;
  std::wstring command = L"\"" + std::wstring(argv[4]) + L"\"";
  for (int i = 5; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[4], command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process))
    return 121;
  HANDLE given = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), file, process.hProcess, &given, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    TerminateProcess(process.hProcess, 121);
    return 121;
  }
  char text[512];
  const int n = std::snprintf(text, sizeof text,
                              "2\r\n%llu\r\n38400\r\nBoard\r\n1\r\nAnn Lee\r\nAnn\r\n10\r\n60\r\n"
                              "1\r\n1\r\n",
                              static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(given)));
  HANDLE door32 = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  const bool written = door32 != INVALID_HANDLE_VALUE &&
                       WriteFile(door32, text, static_cast<DWORD>(n), &done, nullptr) != 0;
  if (door32 != INVALID_HANDLE_VALUE) CloseHandle(door32);
  if (!written) {
    TerminateProcess(process.hProcess, 121);
    return 121;
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}

int write(wchar_t** argv) {
  wchar_t* end = nullptr;
  const unsigned long long value = std::wcstoull(argv[2], &end, 10);
  if (end == argv[2] || *end != L'\0') return 120;
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value));
  char text[512];
  const int n = std::snprintf(text, sizeof text, "%ls\r\n", argv[3]);
  DWORD done = 0;
  if (n <= 0 || !WriteFile(handle, text, static_cast<DWORD>(n), &done, nullptr)) return 123;
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 5 && std::wcscmp(argv[1], L"give") == 0) return give(argc, argv);
  if (argc == 4 && std::wcscmp(argv[1], L"write") == 0) return write(argv);
  return 120;
}
