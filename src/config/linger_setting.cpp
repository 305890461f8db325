// ZENTU_LINGER.
#include "config/linger_setting.hpp"

namespace zentu {

LingerSetting linger_setting_of(const char* value) {
  LingerSetting s;
  if (value == nullptr || value[0] == '\0') return s;
  unsigned n = 0;
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return {linger_default_seconds, true};
    n = n * 10 + static_cast<unsigned>(*p - '0');
    // Checked after every digit, so n is at most 30 before the next one and n * 10 + 9 reaches 309
    // at most: no wrap.
    if (n > linger_max_seconds) return {linger_default_seconds, true};
  }
  s.seconds = n;
  return s;
}

}  // namespace zentu
