// ZENTU_LINGER: how many seconds a run that showed the caller a usage text
// or the incorrect-path message, and started no game, waits before it
// exits, so that a BBS that stops reading at the door's exit still passes
// the message on.
#pragma once

namespace zentu {

inline constexpr const char* linger_setting_name = "ZENTU_LINGER";
inline constexpr unsigned linger_default_seconds = 2;
inline constexpr unsigned linger_max_seconds = 30;

struct LingerSetting {
  unsigned seconds = linger_default_seconds;
  // The value was set but is no whole number of seconds from 0 to
  // linger_max_seconds: the default holds.
  bool bad = false;
};

// value: the variable's text, or nullptr when unset. Unset or empty: the
// default; decimal digits only (leading zeros allowed) up to the maximum.
LingerSetting linger_setting_of(const char* value);

}  // namespace zentu
