// The Windows host's serial bridge: the loopback listener, and the
// emulator's configuration in a directory of this account's alone under its
// temporary folder, held open without delete sharing until the runner's
// connection (or the run's end) and removed then; a later run sweeps what a
// run that ended without a word left.
#include <winsock2.h>
// After Winsock's headers.
#include <aclapi.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/dosbox_serial_config.hpp"
#include "platform/serial_bridge.hpp"
#include "platform/win32/console_events.hpp"
#include "platform/win32/host.hpp"

namespace zentu {
namespace {

constexpr wchar_t directory_prefix[] = L"zentu-bridge-";
constexpr wchar_t config_name[] = L"\\dosbox.conf";

HostError winsock_error(int code) { return {HostError::other, code}; }

bool winsock_started() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return started == 0;
}

// A listening socket on 127.0.0.1 at a port the system chooses, no other
// socket let onto its address, not inheritable, not blocking.
SOCKET listen_loopback(std::uint16_t& port, int& error) {
  if (!winsock_started()) {
    error = WSANOTINITIALISED;
    return INVALID_SOCKET;
  }
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    error = WSAGetLastError();
    return s;
  }
  const BOOL exclusive = TRUE;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof addr;
  u_long nonblocking = 1;
  if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                 sizeof exclusive) != 0 ||
      bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, SOMAXCONN) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) != 0 ||
      ioctlsocket(s, static_cast<long>(FIONBIO), &nonblocking) != 0) {
    error = WSAGetLastError();
    closesocket(s);
    return INVALID_SOCKET;
  }
  port = ntohs(addr.sin_port);
  return s;
}

// The account's temporary folder, ending in '\': GetTempPath2W where the
// system has it, else GetTempPathW.
bool temp_folder(wchar_t (&out)[wide_path_size]) {
  using TempPath = DWORD(WINAPI*)(DWORD, LPWSTR);
  static const TempPath temp_path2 = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    FARPROC f = kernel != nullptr ? GetProcAddress(kernel, "GetTempPath2W") : nullptr;
    TempPath p = nullptr;
    static_assert(sizeof p == sizeof f);
    std::memcpy(&p, &f, sizeof p);
    return p;
  }();
  const DWORD n =
      temp_path2 != nullptr ? temp_path2(wide_path_size, out) : GetTempPathW(wide_path_size, out);
  return n > 0 && n < wide_path_size - 64;
}

// The security attributes of a directory that only sid may use, its access
// list kept from inheriting any other; false when they cannot be made.
struct Private {
  SECURITY_DESCRIPTOR descriptor;
  alignas(8) unsigned char acl[256];
  SECURITY_ATTRIBUTES attributes;
};

bool private_to(PSID sid, Private& p) {
  ACL* acl = reinterpret_cast<ACL*>(p.acl);
  if (sid == nullptr || !InitializeAcl(acl, sizeof p.acl, ACL_REVISION) ||
      !AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                             FILE_ALL_ACCESS, sid) ||
      !InitializeSecurityDescriptor(&p.descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&p.descriptor, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&p.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ||
      !SetSecurityDescriptorOwner(&p.descriptor, sid, FALSE))
    return false;
  p.attributes = {sizeof p.attributes, &p.descriptor, FALSE};
  return true;
}

bool owned_by(HANDLE h, PSID sid) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool ours = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                    nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
                    owner != nullptr && sid != nullptr && EqualSid(owner, sid);
  if (descriptor != nullptr) LocalFree(descriptor);
  return ours;
}

// The directories of earlier runs under folder that no live run holds (its
// configuration, held without delete sharing, cannot be removed while it
// runs), this account's own and no link, removed with what they hold.
void sweep(const wchar_t* folder, PSID self) {
  wchar_t pattern[wide_path_size];
  if (std::swprintf(pattern, wide_path_size, L"%ls%ls*", folder, directory_prefix) < 0) return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  for (int seen = 0; seen < 256; ++seen) {
    const DWORD a = found.dwFileAttributes;
    wchar_t dir[wide_path_size];
    wchar_t file[wide_path_size];
    if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0 && (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
        std::swprintf(dir, wide_path_size, L"%ls%ls", folder, found.cFileName) > 0 &&
        std::swprintf(file, wide_path_size, L"%ls%ls", dir, config_name) > 0) {
      HANDLE h =
          CreateFileW(dir, READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      const bool ours = h != INVALID_HANDLE_VALUE && owned_by(h, self);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      if (ours && (DeleteFileW(file) || GetLastError() == ERROR_FILE_NOT_FOUND))
        RemoveDirectoryW(dir);
    }
    if (!FindNextFileW(search, &found)) break;
  }
  FindClose(search);
}

}  // namespace

HostError Win32Host::make_bridge_configuration(std::uint16_t port, bool keep) {
  wchar_t folder[wide_path_size];
  if (!temp_folder(folder)) return last_host_error();
  PSID self = self_sid();
  Private p;
  if (!private_to(self, p)) return last_host_error();
  if (!keep) {
    wchar_t name[wide_path_size];
    std::swprintf(name, wide_path_size, L"%ls%ls%lu-0%ls", folder, directory_prefix,
                  static_cast<unsigned long>(GetCurrentProcessId()), config_name);
    if (!narrow_path(name, bridge_path_, sizeof bridge_path_)) return {HostError::too_long, 0};
    return {};
  }
  sweep(folder, self);
  bool made = false;
  for (unsigned attempt = 0; attempt < 16 && !made; ++attempt) {
    std::swprintf(bridge_directory_, wide_path_size, L"%ls%ls%lu-%u", folder, directory_prefix,
                  static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    made = CreateDirectoryW(bridge_directory_, &p.attributes) != 0;
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (!made) {
    const HostError why = last_host_error();
    bridge_directory_[0] = L'\0';
    return why;
  }
  std::swprintf(bridge_file_, wide_path_size, L"%ls%ls", bridge_directory_, config_name);
  char text[dosbox_serial_config_size];
  const std::size_t n = dosbox_serial_config(port, text);
  hold_temp_files();
  // Read sharing for the runner (a C runtime's fopen asks for read and
  // write sharing, which this handle, without delete access, allows); no
  // write and no delete sharing while held.
  HANDLE held = CreateFileW(bridge_file_, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  HostError why;
  if (held == INVALID_HANDLE_VALUE) {
    why = last_host_error();
    set_bridge_files(bridge_directory_, nullptr, INVALID_HANDLE_VALUE);
  } else {
    bridge_config_ = held;
    set_bridge_files(bridge_directory_, bridge_file_, held);
    DWORD done = 0;
    if (!WriteFile(held, text, static_cast<DWORD>(n), &done, nullptr) || done != n ||
        !FlushFileBuffers(held))
      why = last_host_error();
  }
  release_temp_files();
  if (!why.failed() && !narrow_path(bridge_file_, bridge_path_, sizeof bridge_path_))
    why = {HostError::too_long, 0};
  if (why.failed()) remove_bridge_configuration();
  return why;
}

void Win32Host::remove_bridge_configuration() {
  if (bridge_config_ != INVALID_HANDLE_VALUE) close_bridge_handle();
  bridge_config_ = INVALID_HANDLE_VALUE;
  if (bridge_file_[0] != L'\0') DeleteFileW(bridge_file_);
  if (bridge_directory_[0] != L'\0') RemoveDirectoryW(bridge_directory_);
  set_bridge_files(nullptr, nullptr, INVALID_HANDLE_VALUE);
  bridge_directory_[0] = bridge_file_[0] = L'\0';
}

HostError Win32Host::open_serial_bridge(SerialBridge& out) {
  if (bridge_listener_ != INVALID_SOCKET || bridge_config_ != INVALID_HANDLE_VALUE)
    close_serial_bridge(out);
  out = SerialBridge{};
  std::uint16_t port = 0;
  int error = 0;
  const SOCKET listener = listen_loopback(port, error);
  if (listener == INVALID_SOCKET) return winsock_error(error);
  if (const HostError why = make_bridge_configuration(port, true); why.failed()) {
    closesocket(listener);
    return why;
  }
  std::snprintf(out.config_path, sizeof out.config_path, "%s", bridge_path_);
  bridge_listener_ = listener;
  out.open = true;
  out.port = port;
  return {};
}

void Win32Host::close_serial_bridge(SerialBridge& bridge) {
  if (bridge_listener_ != INVALID_SOCKET) closesocket(bridge_listener_);
  bridge_listener_ = INVALID_SOCKET;
  remove_bridge_configuration();
  bridge.open = false;
}

HostError Win32Host::check_serial_bridge() {
  std::uint16_t port = 0;
  int error = 0;
  const SOCKET listener = listen_loopback(port, error);
  if (listener == INVALID_SOCKET) return winsock_error(error);
  const HostError why = make_bridge_configuration(port, false);
  closesocket(listener);
  return why;
}

}  // namespace zentu
