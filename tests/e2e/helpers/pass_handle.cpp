// For the end-to-end tests on Windows: a BBS's way of handing a door the
// caller's connection (DOOR32.SYS line 2), a loopback TCP connection
// standing in for the caller's, and a runner that writes through the socket
// it is given.
//
//   pass_handle give [--inherit EXTRA] FILE DOOR32 PROGRAM [ARGS...]
//   pass_handle write HANDLE TEXT
//   pass_handle bbs PORTFILE DOOR32 PROGRAM [ARGS...]
//
// give: makes a connection on 127.0.0.1, starts PROGRAM (its command line
// PROGRAM in quotes and the ARGS after one blank each) suspended,
// duplicates its end of the connection into it (not inheritable there, as
// a BBS's DuplicateHandle leaves it), writes DOOR32 as a telnet drop file
// naming that handle, lets the program run, waits for it, appends what
// arrived at the other end of the connection to FILE and ends with the
// program's exit code. With --inherit, EXTRA is opened inheritable and the
// program inherits it, as a BBS that starts its doors inheriting its
// handles hands them on. write: writes TEXT and CR LF to the socket HANDLE
// (decimal) with WriteFile. bbs: listens on 127.0.0.1, writes its port to
// PORTFILE, accepts one connection (the caller's, 30 s at most), makes that
// socket inheritable, writes DOOR32 naming it and starts PROGRAM inheriting
// its handles, as a Windows BBS starts a door; waits for it, closes the
// socket and ends with the program's exit code. Exit code 120 for a usage error, 121 when FILE, DOOR32, EXTRA,
// the connection or PROGRAM fails, 123 when the write fails.
#include <winsock2.h>
#include <ws2tcpip.h>
// After Winsock's headers: it would bring in the old ones.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// A connected pair on loopback: ours (the far end) and the door's.
bool connection(SOCKET& far_end, SOCKET& door_end) {
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return false;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof at;
  bool ok = bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) == 0;
  door_end = ok ? WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0) : INVALID_SOCKET;
  ok = door_end != INVALID_SOCKET &&
       connect(door_end, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  far_end = ok ? accept(listener, nullptr, nullptr) : INVALID_SOCKET;
  closesocket(listener);
  return far_end != INVALID_SOCKET;
}

int give(int argc, wchar_t** argv) {
  int first = 2;
  HANDLE extra = INVALID_HANDLE_VALUE;
  if (std::wcscmp(argv[first], L"--inherit") == 0) {
    if (argc < 7) return 120;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    extra = CreateFileW(argv[first + 1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inheritable, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (extra == INVALID_HANDLE_VALUE) return 121;
    first += 2;
  }
  const wchar_t* file_path = argv[first];
  const wchar_t* door32_path = argv[first + 1];
  const wchar_t* program = argv[first + 2];
  WSADATA data;
  SOCKET far_end = INVALID_SOCKET;
  SOCKET door_end = INVALID_SOCKET;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0 || !connection(far_end, door_end)) return 121;
  std::wstring command = L"\"" + std::wstring(program) + L"\"";
  for (int i = first + 3; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL inherit = extra != INVALID_HANDLE_VALUE ? TRUE : FALSE;
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, inherit, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process))
    return 121;
  HANDLE given = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(door_end), process.hProcess,
                       &given, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    TerminateProcess(process.hProcess, 121);
    return 121;
  }
  char text[512];
  const int n = std::snprintf(text, sizeof text,
                              "2\r\n%llu\r\n38400\r\nBoard\r\n1\r\nAnn Lee\r\nAnn\r\n10\r\n60\r\n"
                              "1\r\n1\r\n",
                              static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(given)));
  HANDLE door32 = CreateFileW(door32_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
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
  // Every copy of the door's end is gone with the program and its runner:
  // what they sent arrives, then the end of the connection.
  closesocket(door_end);
  const DWORD wait_ms = 5000;
  setsockopt(far_end, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait_ms),
             sizeof wait_ms);
  std::string received;
  char buf[512];
  for (int got; (got = recv(far_end, buf, sizeof buf, 0)) > 0;)
    received.append(buf, static_cast<std::size_t>(got));
  closesocket(far_end);
  HANDLE file = CreateFileW(file_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 121;
  WriteFile(file, received.data(), static_cast<DWORD>(received.size()), &done, nullptr);
  CloseHandle(file);
  return static_cast<int>(code);
}

int write(wchar_t** argv) {
  wchar_t* end = nullptr;
  const unsigned long long value = std::wcstoull(argv[2], &end, 10);
  if (end == argv[2] || *end != L'\0') return 120;
  // Through the handle as a file: a socket of the system's provider takes
  // WriteFile (and wine's Winsock sends on no socket another process made).
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value));
  char text[512];
  const int n = std::snprintf(text, sizeof text, "%ls\r\n", argv[3]);
  DWORD done = 0;
  if (n <= 0 || !WriteFile(handle, text, static_cast<DWORD>(n), &done, nullptr)) return 123;
  return 0;
}

bool write_door32(const wchar_t* path, unsigned long long handle) {
  char text[512];
  const int n = std::snprintf(text, sizeof text,
                              "2\r\n%llu\r\n38400\r\nBoard\r\n1\r\nAnn Lee\r\nAnn\r\n10\r\n60\r\n"
                              "1\r\n1\r\n",
                              handle);
  HANDLE door32 =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  const bool written = door32 != INVALID_HANDLE_VALUE &&
                       WriteFile(door32, text, static_cast<DWORD>(n), &done, nullptr) != 0;
  if (door32 != INVALID_HANDLE_VALUE) CloseHandle(door32);
  return written;
}

int bbs(int argc, wchar_t** argv) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 121;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof at;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
    return 121;
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%u", ntohs(at.sin_port));
  HANDLE port_file = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  if (port_file == INVALID_HANDLE_VALUE) return 121;
  WriteFile(port_file, digits, static_cast<DWORD>(n), &done, nullptr);
  CloseHandle(port_file);
  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(listener, &ready);
  timeval wait = {30, 0};
  if (select(0, &ready, nullptr, nullptr, &wait) != 1) return 121;
  SOCKET caller = accept(listener, nullptr, nullptr);
  closesocket(listener);
  if (caller == INVALID_SOCKET ||
      !SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT,
                            HANDLE_FLAG_INHERIT) ||
      !write_door32(argv[3], static_cast<unsigned long long>(caller)))
    return 121;
  std::wstring command = L"\"" + std::wstring(argv[4]) + L"\"";
  for (int i = 5; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[4], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process))
    return 121;
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  closesocket(caller);
  return static_cast<int>(code);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 5 && std::wcscmp(argv[1], L"bbs") == 0) return bbs(argc, argv);
  if (argc >= 5 && std::wcscmp(argv[1], L"give") == 0) return give(argc, argv);
  if (argc == 4 && std::wcscmp(argv[1], L"write") == 0) return write(argv);
  return 120;
}
