// What a bulletin shows of a text taken from a game file: control bytes (1
// to 31) would act on the reader's terminal (an escape sequence can remap
// keys), so each is shown as "?". Values worked out from the text (points,
// the rank title) use the text as read.
#pragma once

namespace zentu {

inline constexpr char shown_control_byte = '?';

// Every byte 1 to 31 of text becomes shown_control_byte, in place.
void mask_control_bytes(char* text);

}  // namespace zentu
