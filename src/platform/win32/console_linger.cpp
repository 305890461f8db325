// The Windows host: the wait before exit that lets a reader take the
// console's last output. A console write has left when it returns, and a
// pipe's unread bytes cannot be told from its writing end: the whole time
// is waited.
#include <windows.h>

#include "platform/win32/host.hpp"

namespace zentu {

void Win32Host::linger(unsigned milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace zentu
