// Drop file names and kinds.
#include "config/drop_file_name.hpp"

#include "config/drop_file_kinds.hpp"
#include "text/ascii_case.hpp"

namespace zentu {

std::string_view kind_name(DropFileKind kind) {
  const DropFileKindRow* row = drop_file_kind(kind);
  return row == nullptr ? "none" : row->name;
}

DropFileKind kind_of_named_file(std::string_view path) {
  // Either separator ends a component: "C:\BBS\Door32.Sys" is cut at index 6, leaving
  // "Door32.Sys". A path that ends in a separator leaves an empty name, which counts as DOOR.SYS.
  const std::size_t cut = path.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  return same_ignoring_case(name, door32_sys_name) ? DropFileKind::door32_sys
                                                   : DropFileKind::door_sys;
}

}  // namespace zentu
