// What a bulletin shows of a text taken from a game file: control bytes (1
// to 31) would act on the reader's terminal (an escape sequence can remap
// keys), so each is shown as "?". Values worked out from the text (points,
// the rank title) use the text as read.
#pragma once

namespace zentu {

inline constexpr char shown_control_byte = '?';

// The byte shown for c: shown_control_byte for 1 to 31, else c itself.
constexpr char shown_byte(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 31 ? shown_control_byte : c;
}

}  // namespace zentu
