// Masking control bytes in shown text.
#include "text/shown_text.hpp"

namespace zentu {

void mask_control_bytes(char* text) {
  for (char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 1 && c <= 31) *p = shown_control_byte;
  }
}

}  // namespace zentu
