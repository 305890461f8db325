// Which drop file a run reads: the kinds, the names looked for in a
// directory and the kind of a file named by --drop-file. The lookup itself
// is choose_drop_file (config/drop_file_kinds.hpp).
#pragma once

#include <string_view>

namespace zentu {

enum class DropFileKind { none, door_sys, door32_sys };

inline constexpr std::string_view door_sys_name = "DOOR.SYS";
inline constexpr std::string_view door32_sys_name = "DOOR32.SYS";

// The name of a kind as the log and --check show it (its row of
// config/drop_file_kinds.hpp).
std::string_view kind_name(DropFileKind kind);

// A file named by --drop-file is read as DOOR32.SYS when its last path
// component is DOOR32.SYS in any case, otherwise as DOOR.SYS. Both '/' and
// '\' end a component.
DropFileKind kind_of_named_file(std::string_view path);

}  // namespace zentu
