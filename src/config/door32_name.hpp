// Which DOOR32.SYS line gives the caller's name: line 6, the real name (the
// default, so that no existing player is renamed), or line 7, the alias
// (ZENTU_DOOR32_NAME=alias), so that a BBS whose DOOR.SYS gives the alias
// makes one caller one player through both files.
#pragma once

#include <cstdint>

#include "config/drop_file_fields.hpp"
#include "config/drop_file_name.hpp"

namespace zentu {

inline constexpr const char* door32_name_setting = "ZENTU_DOOR32_NAME";

enum class Door32Name : std::uint8_t { real, alias };

struct Door32NameSetting {
  Door32Name name = Door32Name::real;
  // Set, but neither "real" nor "alias": the real name is read.
  bool bad = false;
};

// value: the variable's text, or nullptr when unset. Unset or empty: real;
// "real" or "alias" in any case; anything else is bad.
Door32NameSetting door32_name_of(const char* value);

// DOOR32.SYS read for its alias: lines 1 (comm type), 2-3 (baud), 4-7
// (alias), 8-9 (minutes).
inline constexpr DropLayout door32_sys_alias_layout = {
    {{drop_s}, 1},         {{drop_s, drop_s}, 2}, {{drop_l, drop_l, drop_l, drop_l}, 4},
    {{drop_l, drop_l}, 2}, PortRule::comm_type,
};

// The layout a drop file of kind is read with.
const DropLayout& caller_layout(DropFileKind kind, Door32Name name);

}  // namespace zentu
