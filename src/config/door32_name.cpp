// ZENTU_DOOR32_NAME.
#include "config/door32_name.hpp"

#include "config/drop_file_kinds.hpp"
#include "text/ascii_case.hpp"

namespace zentu {

Door32NameSetting door32_name_of(const char* value) {
  if (value == nullptr || value[0] == '\0' || same_ignoring_case(value, "real")) return {};
  if (same_ignoring_case(value, "alias")) return {Door32Name::alias, false};
  return {Door32Name::real, true};
}

const DropLayout& caller_layout(DropFileKind kind, Door32Name name) {
  const DropFileKindRow* row = drop_file_kind(kind);
  if (row == nullptr) return layout_of(kind);
  return name == Door32Name::alias ? *row->alias_layout : *row->layout;
}

}  // namespace zentu
