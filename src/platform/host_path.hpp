// Host paths of the drive model's tree: absolute, '/'-separated, "" or "/"
// for the host's root.
#pragma once

#include <cstddef>
#include <cstring>

namespace zentu {

// out := dir + "/" + name, or dir alone when name is empty; "/" for the
// host's root. False when it does not fit in size bytes with its terminator.
inline bool join_host_path(const char* dir, const char* name, char* out, std::size_t size) {
  std::size_t ld = std::strlen(dir);
  if (ld > 0 && dir[ld - 1] == '/') --ld;
  const std::size_t ln = std::strlen(name);
  std::size_t need = ld + (ln ? ln + 1 : 0);
  if (need == 0) need = 1;
  if (need + 1 > size) return false;
  std::memmove(out, dir, ld);
  std::size_t n = ld;
  if (ln) {
    out[n++] = '/';
    std::memcpy(out + n, name, ln);
    n += ln;
  }
  if (n == 0) out[n++] = '/';
  out[n] = '\0';
  return true;
}

// out := text; false when it does not fit in size bytes with its terminator.
inline bool copy_host_path(const char* text, char* out, std::size_t size) {
  const std::size_t n = std::strlen(text);
  if (n + 1 > size) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

}  // namespace zentu
