// The text of a host error's kind, for a log line when the host gave no
// code of its own.
#pragma once

#include "platform/host.hpp"

namespace zentu {

inline const char* host_error_kind_text(HostError::Kind kind) {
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
    case HostError::untrusted:
      return "Another account could change it";
    case HostError::not_quotable:
      return "Holds %, ! or a double quote, which a batch file's command line cannot carry";
    case HostError::other:
      break;
  }
  return "Failed";
}

}  // namespace zentu
