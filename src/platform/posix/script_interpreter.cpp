// The interpreter of a script's "#!" line.
#include "platform/posix/script_interpreter.hpp"

#include <cstring>

namespace zentu {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ScriptHead script_interpreter(const char* head, std::size_t size, char* out, std::size_t out_size) {
  if (out_size > 0) out[0] = '\0';
  if (size > script_head_size) size = script_head_size;
  if (size < 2 || head[0] != '#' || head[1] != '!') return ScriptHead::not_a_script;
  std::size_t i = 2;
  while (i < size && blank(head[i])) ++i;
  const std::size_t begin = i;
  while (i < size && !blank(head[i]) && head[i] != '\n' && head[i] != '\0') ++i;
  // The path ends at a blank or the line's end within the head; a head
  // that ends inside it names a path the kernel would cut.
  const bool ended = i < size || size < script_head_size;
  if (i == begin || !ended || i - begin + 1 > out_size) return ScriptHead::no_interpreter;
  std::memcpy(out, head + begin, i - begin);
  out[i - begin] = '\0';
  return ScriptHead::interpreter;
}

bool is_env_interpreter(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : path, "env") == 0;
}

}  // namespace zentu
