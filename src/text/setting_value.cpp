// Taking a settings value from its line.
#include "text/setting_value.hpp"

namespace zentu {

void take_setting_value(const char* line, char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && line[n] != '\0' && line[n] != '\n') {
    field[n] = line[n];
    ++n;
  }
  while (n < width) field[n++] = ' ';
  field[width] = '\0';
}

}  // namespace zentu
