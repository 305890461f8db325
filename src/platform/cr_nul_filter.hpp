// A caller's CR NUL made a lone CR on its way to the game (the serial
// bridge with ZENTU_SERIAL_CRNUL=1): a telnet client sends Enter as CR NUL,
// and a BBS that passes it on unchanged would give a DOS game a NUL after
// every line. One byte of state carries a CR at the end of one read over to
// a NUL at the start of the next.
#pragma once

#include <cstddef>

namespace zentu {

class CrNulFilter {
 public:
  // Drops from bytes[0, size) each NUL that directly follows a CR (in this
  // call or at the end of the one before), moving the rest down; answers
  // the count kept.
  std::size_t apply(char* bytes, std::size_t size);

 private:
  bool after_cr_ = false;
};

}  // namespace zentu
