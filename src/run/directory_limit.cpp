// The limit on a path's directory part.
#include "run/directory_limit.hpp"

namespace zentu {

bool directory_part_too_long(const char* directory, std::size_t length) {
  if (length > 0 && (directory[length - 1] == '\\' || directory[length - 1] == '/')) --length;
  return length > max_directory_part;
}

}  // namespace zentu
