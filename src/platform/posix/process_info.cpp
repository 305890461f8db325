// The POSIX host: the process's id and rights, and the system's error texts.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/host_error_text.hpp"
#include "platform/posix/host.hpp"

namespace zentu {
long PosixHost::process_id() { return static_cast<long>(::getpid()); }

bool PosixHost::privileged() { return ::geteuid() == 0; }

bool PosixHost::owned_by_another_account(const HostError& error, unsigned long& owner,
                                         unsigned long& group) {
  // For an untrusted error, code is a slot of distrusts_ and no errno, hence the range check
  // before indexing. untrusted() hands the slots out in a ring, so ask before distrust_slots
  // further refusals have overwritten this one.
  if (user_ != 0 || error.kind != HostError::untrusted || error.code < 0 ||
      error.code >= distrust_slots)
    return false;
  const TrustFailure& f = distrusts_[error.code];
  if (f.why != Distrust::foreign_owner) return false;
  owner = static_cast<unsigned long>(f.owner);
  group = static_cast<unsigned long>(f.group);
  return true;
}

// Writes a terminated text, cut to fit size. Outside the untrusted kind, code is an errno, and 0
// means there is none, so the kind alone gives the text.
void PosixHost::error_text(const HostError& error, char* out, std::size_t size) {
  if (size == 0) return;
  if (error.kind == HostError::untrusted && error.code >= 0 && error.code < distrust_slots) {
    const TrustFailure& f = distrusts_[error.code];
    char why[256];
    distrust_reason(f.why, f.owner, f.group, user_ == 0, why, sizeof why, &f.acl);
    std::snprintf(out, size, "%s %s", f.component, why);
    return;
  }
  // strerror in the C locale: the program never sets one.
  const char* text = error.code != 0 ? std::strerror(error.code) : host_error_kind_text(error.kind);
  std::size_t n = std::strlen(text);
  // With size 8, a text of 20 bytes keeps 7 and the terminator. The return on size 0 above keeps
  // size - 1 from wrapping.
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace zentu
