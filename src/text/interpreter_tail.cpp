// A command tail made inert for the command interpreter that will read it.
#include "text/interpreter_tail.hpp"

namespace zentu {
namespace {

bool is_control(unsigned char c) { return c < 32 || c == 127; }

}  // namespace

bool runner_masks(unsigned char c) { return is_control(c) || c == '<' || c == '>' || c == '|'; }

bool batch_masks(unsigned char c) {
  if (is_control(c)) return true;
  switch (c) {
    case '%':
    case '"':
    case '&':
    case '^':
    case '|':
    case '<':
    case '>':
    case '(':
    case ')':
    case '!':
      return true;
    default:
      return false;
  }
}

bool mask_runner_tail(std::string_view tail, char* out, std::size_t size) {
  // Not even the terminator has a place, so out is left untouched.
  if (size == 0) return false;
  std::size_t n = 0;
  for (const char c : tail) {
    const unsigned char u = static_cast<unsigned char>(c);
    const std::size_t need = u == '%' ? 2 : 1;
    // A sum equal to size fails too, which keeps a place for the terminator. With " a%" and size
    // 4, n is 2 at the '%' and 2 + 2 reaches 4; size 5 takes it.
    if (n + need >= size) {
      out[0] = '\0';
      return false;
    }
    // runner_masks leaves '%' alone, so the line below writes the second one.
    if (u == '%') out[n++] = '%';
    out[n++] = runner_masks(u) ? masked_byte : c;
  }
  out[n] = '\0';
  return true;
}

void mask_batch_tail(char* tail) {
  // masked_byte is not zero, so the tail keeps its length.
  for (char* p = tail; *p != '\0'; ++p)
    if (batch_masks(static_cast<unsigned char>(*p))) *p = masked_byte;
}

bool batch_passes_word(std::string_view word) {
  return word.find_first_of("\"%!") == std::string_view::npos;
}

}  // namespace zentu
