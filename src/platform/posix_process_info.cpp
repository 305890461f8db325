// The POSIX host: the process's id and rights, and the system's error texts.
#include <unistd.h>

#include <cstring>

#include "platform/posix_host.hpp"

namespace zentu {
namespace {

const char* kind_text(HostError::Kind kind) {
  switch (kind) {
    case HostError::none:
      return "no error";
    case HostError::missing:
      return "No such file or directory";
    case HostError::not_a_file:
      return "Not a regular file";
    case HostError::denied:
      return "Permission denied";
    case HostError::not_executable:
      return "Not executable";
    case HostError::refused:
      return "Refused by the system";
    case HostError::too_long:
      return "Name too long";
    case HostError::other:
      break;
  }
  return "Failed";
}

}  // namespace

long PosixHost::process_id() { return static_cast<long>(::getpid()); }

bool PosixHost::privileged() { return ::geteuid() == 0; }

void PosixHost::error_text(const HostError& error, char* out, std::size_t size) {
  if (size == 0) return;
  // strerror in the C locale: the program never sets one.
  const char* text = error.code != 0 ? std::strerror(error.code) : kind_text(error.kind);
  std::size_t n = std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace zentu
