// Which drop file a run reads: the names looked for in a directory and the
// kind of a file named by --drop-file.
#pragma once

#include <string_view>

namespace zentu {

enum class DropFileKind { none, door_sys, door32_sys };

inline constexpr std::string_view door_sys_name = "DOOR.SYS";
inline constexpr std::string_view door32_sys_name = "DOOR32.SYS";

// The name of a kind as the log and --check show it.
std::string_view kind_name(DropFileKind kind);

// A file named by --drop-file is read as DOOR32.SYS when its last path
// component is DOOR32.SYS in any case, otherwise as DOOR.SYS. Both '/' and
// '\' end a component.
DropFileKind kind_of_named_file(std::string_view path);

struct DropFileChoice {
  DropFileKind kind = DropFileKind::none;
  // DOOR.SYS was chosen while a DOOR32.SYS could be opened too.
  bool both_present = false;
};

// The lookup in a directory: DOOR.SYS, then DOOR32.SYS. can_open(name)
// answers whether the directory's file of that name (found case-blind) can
// be opened for reading; one that cannot counts as missing.
template <class CanOpen>
DropFileChoice choose_drop_file(CanOpen&& can_open) {
  DropFileChoice choice;
  const bool door32 = can_open(door32_sys_name);
  if (can_open(door_sys_name)) {
    choice.kind = DropFileKind::door_sys;
    choice.both_present = door32;
  } else if (door32) {
    choice.kind = DropFileKind::door32_sys;
  }
  return choice;
}

}  // namespace zentu
