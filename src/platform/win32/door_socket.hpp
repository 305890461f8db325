// The caller's connection that a Windows BBS hands a door: a socket handle
// in decimal on DOOR32.SYS line 2, used only when it is a socket.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/host.hpp"

namespace zentu {

// The handle that text (decimal digits) names; false when it is empty,
// holds another character or is wider than a handle.
bool socket_value(std::string_view text, std::uintptr_t& out);

// none when text names a socket of this process (getsockopt SO_TYPE
// succeeds on it, Winsock started once for it; where Winsock answers
// WSAENOTSOCK, getsockname on it succeeds: wine knows only the sockets a
// process made itself); else why not, with the Winsock code (WSAENOTSOCK
// for a handle of another kind) or ERROR_INVALID_HANDLE for a number that
// is no handle's.
HostError socket_in_hand(std::string_view text);

}  // namespace zentu
