// Property checks for fuzz targets: a failed check reports and aborts, which
// libFuzzer records as a crash with its input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zentu::fuzz {

// Bytes outside printable ASCII are shown as \xNN.
inline void print_bytes(const char* label, const std::string& text) {
  std::fprintf(stderr, "  %s (%zu) \"", label, text.size());
  for (char c : text) {
    const unsigned b = static_cast<unsigned char>(c);
    std::fprintf(stderr, b >= 32 && b < 127 ? "%c" : "\\x%02x", b);
  }
  std::fprintf(stderr, "\"\n");
}

[[noreturn]] inline void fail(const char* what, const std::string& got, const std::string& want) {
  std::fprintf(stderr, "check failed: %s\n", what);
  print_bytes("got ", got);
  print_bytes("want", want);
  std::abort();
}

inline void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

inline void check_equal(const std::string& got, const std::string& want, const char* what) {
  if (got != want) fail(what, got, want);
}

// A written DOS text file: not empty, every line ended by CR LF.
inline void check_dos_lines(const std::string& file, const char* what) {
  check(file.size() >= 2 && file.compare(file.size() - 2, 2, "\r\n") == 0, what);
  for (std::size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 1))
    check(at > 0 && file[at - 1] == '\r', what);
}

// The text of a fixed-size field; a field without a terminator inside its
// own bytes has overrun into its neighbour, which the address sanitizer
// cannot see inside one record.
template <std::size_t N>
std::string field_text(const char (&field)[N], const char* what) {
  const std::size_t n = strnlen(field, N);
  if (n == N) fail(what, "field without its terminator", "a terminated field");
  return std::string(field, n);
}

}  // namespace zentu::fuzz
