// The caller's connection that a Windows BBS hands a door.
#include "platform/win32/door_socket.hpp"

#include <winsock2.h>

namespace zentu {

bool socket_value(std::string_view text, std::uintptr_t& out) {
  if (text.empty()) return false;
  std::uintptr_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uintptr_t digit = static_cast<std::uintptr_t>(c - '0');
    if (value > (UINTPTR_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

HostError socket_in_hand(std::string_view text) {
  std::uintptr_t value = 0;
  if (!socket_value(text, value)) return {HostError::other, ERROR_INVALID_HANDLE};
  const SOCKET s = static_cast<SOCKET>(value);
  // Started once for the run; ended by the process's end.
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) return {HostError::other, started};
  int type = 0;
  int size = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0) return {};
  const int why = WSAGetLastError();
  // Wine's Winsock answers getsockopt only for the sockets of the process
  // that made them, not for one a BBS handed on; its address is asked of
  // the socket itself, which no other kind of handle has.
  sockaddr_storage address;
  int length = sizeof address;
  if (why == WSAENOTSOCK && getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    return {};
  return {HostError::other, why};
}

}  // namespace zentu
