/*
 * Converts Windows' wide strings to code page 437, one byte for each wchar_t. cp437_arguments
 * packs the arguments end to end into the result's own text array and points argv into it, so the
 * pointers are good only while that object lives and stays in place. cp437_variable goes through a
 * static buffer, so calls to it must not overlap on two threads.
 */
#include "platform/win32/arguments.hpp"

#include <windows.h>

#include "text/cp437.hpp"

namespace zentu {
namespace {

char byte_of(wchar_t ch) {
  unsigned char byte = '?';
  if (!unicode_to_cp437(static_cast<char16_t>(ch), &byte)) byte = '?';
  return static_cast<char>(byte);
}

}  // namespace

bool cp437_arguments(int argc, const wchar_t* const* wargv, Cp437Arguments& out) {
  out.argc = 0;
  out.argv[0] = nullptr;
  if (argc < 0 || static_cast<std::size_t>(argc) > Cp437Arguments::max_count) return false;
  std::size_t used = 0;
  for (int i = 0; i < argc; ++i) {
    char* start = out.text + used;
    for (const wchar_t* p = wargv[i]; *p != L'\0'; ++p) {
      // Keeps one byte back for the terminator.
      if (used + 1 >= Cp437Arguments::text_size) {
        out.argv[0] = nullptr;
        return false;
      }
      out.text[used++] = byte_of(*p);
    }
    if (used >= Cp437Arguments::text_size) {
      out.argv[0] = nullptr;
      return false;
    }
    out.text[used++] = '\0';
    out.argv[i] = start;
  }
  out.argv[argc] = nullptr;
  out.argc = argc;
  return true;
}

bool cp437_variable(const wchar_t* name, char* out, std::size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  // The longest value Windows keeps, with its terminator.
  static wchar_t value[32767];
  const DWORD n = GetEnvironmentVariableW(name, value, 32767);
  // A length of 0 also means a variable set to nothing; the error code tells the two apart.
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
  // On success n leaves out the terminator; for a value too long for the buffer it is the size
  // needed, so the first test catches that.
  if (n >= 32767 || n + 1 > size) return false;
  for (DWORD i = 0; i < n; ++i) out[i] = byte_of(value[i]);
  out[n] = '\0';
  return true;
}

}  // namespace zentu
