// For the end-to-end tests on Windows: a stand-in for DOSBox behind the
// serial bridge. It reads the configuration that {serial} names, connects
// to the port of its "serial1=nullmodem server:127.0.0.1 port:N" line, greets
// and plays its mode.
//
//   serial_runner CONF RECORD MODE [SYNC]
//
// RECORD gets CONF's name on a line, then the configuration's text. Modes:
// echo: echoes every byte until 'q' (echoed too), then ends; bytes: sends
// the 256 byte values, reads 256 bytes back into RECORD.in, then ends;
// stay: reads until the connection ends, then stays 60 s (a runner that
// does not end at a hang-up); late: writes the port to SYNC.port and
// connects only once SYNC exists (30 s at most), then echoes; wait:
// connects never and stays 60 s. Exit code 120 for a usage error, 121 when
// the configuration, RECORD or the connection fails.
#include <winsock2.h>
#include <ws2tcpip.h>
// After Winsock's headers.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

const char greeting[] = "HELLO FROM COM1\r\n";

bool write_file(const std::wstring& path, const char* bytes, std::size_t size) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = WriteFile(h, bytes, static_cast<DWORD>(size), &done, nullptr) && done == size;
  CloseHandle(h);
  return ok;
}

bool send_all(SOCKET s, const char* bytes, int size) {
  while (size > 0) {
    const int n = send(s, bytes, size, 0);
    if (n <= 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

int echo(SOCKET s) {
  char c = 0;
  while (recv(s, &c, 1, 0) == 1) {
    if (!send_all(s, &c, 1)) return 121;
    if (c == 'q') return 0;
  }
  return 121;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 120;
  const std::wstring mode = argv[3];
  // As DOSBox reads it: through the C runtime.
  std::FILE* conf = _wfopen(argv[1], L"rb");
  if (conf == nullptr) return 121;
  char text[512] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, conf);
  std::fclose(conf);
  char name[1024];
  const int named =
      WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, name, sizeof name, nullptr, nullptr);
  if (named <= 0) return 121;
  const std::string record = std::string(name) + "\n" + std::string(text, got);
  const std::wstring record_path = argv[2];
  if (!write_file(record_path, record.data(), record.size())) return 121;
  if (mode == L"wait") {
    Sleep(60000);
    return 0;
  }
  const char* at = std::strstr(text, "serial1=nullmodem server:127.0.0.1 port:");
  if (at == nullptr) return 121;
  const unsigned long port =
      std::strtoul(at + std::strlen("serial1=nullmodem server:127.0.0.1 port:"), nullptr, 10);
  if (mode == L"late") {
    if (argc < 5) return 120;
    const std::wstring sync = argv[4];
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%lu", port);
    if (!write_file(sync + L".port", digits, static_cast<std::size_t>(n))) return 121;
    for (int i = 0; i < 300 && GetFileAttributesW(sync.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
      Sleep(100);
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 121;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<u_short>(port));
  if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
      !send_all(s, greeting, static_cast<int>(sizeof greeting - 1)))
    return 121;
  if (mode == L"echo" || mode == L"late") return echo(s);
  if (mode == L"bytes") {
    char all[256];
    for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
    if (!send_all(s, all, 256)) return 121;
    char back[256];
    int have = 0;
    while (have < 256) {
      const int n = recv(s, back + have, 256 - have, 0);
      if (n <= 0) break;
      have += n;
    }
    return write_file(record_path + L".in", back, static_cast<std::size_t>(have)) ? 0 : 121;
  }
  if (mode == L"stay") {
    char drop[256];
    while (recv(s, drop, sizeof drop, 0) > 0) {
    }
    Sleep(60000);
    return 0;
  }
  return 120;
}
