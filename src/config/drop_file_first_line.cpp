// A drop file's line 1 against its kind.
#include "config/drop_file_first_line.hpp"

#include "text/ascii_case.hpp"

namespace zentu {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool first_line_fits(DropFileKind kind, std::string_view line) {
  switch (kind) {
    case DropFileKind::door_sys:
      // The size test guards line[3]: "COM" stops there, while "com2" goes on and fits. Nothing
      // after that digit is looked at, so "COM12:" fits too.
      return line.size() >= 4 && same_ignoring_case(line.substr(0, 3), "COM") && digit(line[3]);
    case DropFileKind::door32_sys:
      return line.size() == 1 && digit(line[0]);
    case DropFileKind::none:
      break;
  }
  // Reached for none, which has no rule, so whatever line it has fits.
  return true;
}

std::string_view first_line_rule(DropFileKind kind) {
  return kind == DropFileKind::door32_sys ? "is not one digit"
                                          : "does not start with COM and a digit";
}

}  // namespace zentu
