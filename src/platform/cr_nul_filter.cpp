// CR NUL to CR.
#include "platform/cr_nul_filter.hpp"

namespace zentu {

// Clearing after_cr_ along with the dropped NUL limits the loss to one NUL for each CR.
std::size_t CrNulFilter::apply(char* bytes, std::size_t size) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = bytes[i];
    if (after_cr_ && c == '\0') {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    bytes[kept++] = c;
  }
  return kept;
}

}  // namespace zentu
