// Drop file names and kinds.
#include "config/drop_file_name.hpp"

namespace zentu {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view kind_name(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::door_sys:
      return door_sys_name;
    case DropFileKind::door32_sys:
      return door32_sys_name;
    case DropFileKind::none:
      return "none";
  }
  return "none";
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

DropFileKind kind_of_named_file(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  return same_name_ignoring_case(name, door32_sys_name) ? DropFileKind::door32_sys
                                                        : DropFileKind::door_sys;
}

}  // namespace zentu
