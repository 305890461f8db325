// ZENTU_DOOR32_NAME.
#include "config/door32_name.hpp"

#include "text/ascii_case.hpp"

namespace zentu {

Door32NameSetting door32_name_of(const char* value) {
  // The null test has to come first, because value[0] reads through the pointer.
  if (value == nullptr || value[0] == '\0' || same_ignoring_case(value, "real")) return {};
  if (same_ignoring_case(value, "alias")) return {Door32Name::alias, false};
  return {Door32Name::real, true};
}

const DropLayout& caller_layout(DropFileKind kind, Door32Name name) {
  // The alias matters to DOOR32.SYS alone; other kinds, none included, go to layout_of, which
  // gives none the DOOR.SYS layout.
  if (kind == DropFileKind::door32_sys && name == Door32Name::alias) return door32_sys_alias_layout;
  return layout_of(kind);
}

}  // namespace zentu
