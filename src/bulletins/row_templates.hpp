// Blank standings row templates, ANSI and plain, as stored code page 437 bytes.
#pragma once

#include <string_view>

namespace zentu {

// One table row with blank position, name, points and rank title fields; each
// row is built on a copy. In the comments "\e" is the escape character.
// ├─\e[1m┤ \e[0;36m   \e[1;30m│  \e[0m                       \e[1;30m│  \e[0m      \e[1;30m│  \e[0m                           \e[1;31m├\e[0;31m─┤\n
inline constexpr std::string_view ansi_row_template =
    "\xc3\xc4\x1b[1m\xb4 \x1b[0;36m   \x1b[1;30m\xb3  \x1b[0m                       \x1b[1;30m\xb3  \x1b[0m      \x1b[1;30m\xb3  \x1b[0m                           \x1b[1;31m\xc3\x1b[0;31m\xc4\xb4\n";

// ├─┤    │                         │        │                             ├─┤\n
inline constexpr std::string_view plain_row_template =
    "\xc3\xc4\xb4    \xb3                         \xb3        \xb3                             \xc3\xc4\xb4\n";

}  // namespace zentu
