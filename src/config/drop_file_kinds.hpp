// The drop-file kinds as one table: each kind's name (as looked for in a
// directory, and as the log and --check show it), its place in a
// directory's lookup, the layouts it is read with (the real name, and the
// alias that ZENTU_DOOR32_NAME=alias picks), the rule its line 1 must fit
// and the warnings its other lines can give. The intake, the log and
// --check take a kind's rules from its row.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/door32_name.hpp"
#include "config/drop_file_fields.hpp"
#include "config/drop_file_name.hpp"

namespace zentu {

// The warnings a kind's lines can give (DropFileKindRow::warnings).
enum DropWarning : std::uint8_t {
  no_drop_warnings = 0,
  // Line 2, the socket handle, is no number (-1, a BBS's "no socket", is one).
  handle_not_a_number = 1,
  // Line 1 is 0, a local logon: the game receives port 0.
  local_logon = 2,
  // The minutes left are more than a day: the BBS may write seconds there.
  minutes_over_a_day = 4,
};
// Every warning, in the order the log and --check give them.
inline constexpr DropWarning drop_warnings[] = {handle_not_a_number, local_logon,
                                                minutes_over_a_day};

struct DropFileKindRow {
  DropFileKind kind;
  std::string_view name;
  int lookup;  // its place in a directory's lookup: 1 is taken first
  const DropLayout* layout;
  const DropLayout* alias_layout;  // with ZENTU_DOOR32_NAME=alias
  bool (*line_1_fits)(std::string_view line);
  std::string_view line_1_rule;  // as the log and --check say it
  std::uint8_t warnings;         // DropWarning bits
  // Line 1 the comm type, line 2 the caller's socket handle for type 2.
  bool socket_handle;
};

bool door_sys_line_1_fits(std::string_view line);
bool door32_sys_line_1_fits(std::string_view line);

inline constexpr DropFileKindRow drop_file_kinds[] = {
    {DropFileKind::door_sys, door_sys_name, 1, &door_sys_layout, &door_sys_layout,
     door_sys_line_1_fits, "does not start with COM and a digit", no_drop_warnings, false},
    {DropFileKind::door32_sys, door32_sys_name, 2, &door32_sys_layout, &door32_sys_alias_layout,
     door32_sys_line_1_fits, "is not one digit",
     handle_not_a_number | local_logon | minutes_over_a_day, true},
};

// The row of kind; nullptr for none.
constexpr const DropFileKindRow* drop_file_kind(DropFileKind kind) {
  for (const DropFileKindRow& row : drop_file_kinds)
    if (row.kind == kind) return &row;
  return nullptr;
}
// The row taken at place rank of a directory's lookup.
constexpr const DropFileKindRow& drop_file_kind_at(int rank) {
  for (const DropFileKindRow& row : drop_file_kinds)
    if (row.lookup == rank) return row;
  return drop_file_kinds[0];
}

// The per-kind checks of a drop file's other lines, for the log and --check.
// A socket handle line (line 2, without its line end) that is no number:
// neither digits nor -1.
bool handle_line_not_a_number(std::string_view line);
// The minutes left as read, when they are more than a day's; 0 otherwise.
long long minutes_beyond_a_day(std::string_view minutes);

struct DropFileChoice {
  DropFileKind kind = DropFileKind::none;
  // The kind taken first was chosen while one of another kind could be
  // opened too: also, the first such other one.
  bool both_present = false;
  DropFileKind also = DropFileKind::none;
};

// The lookup in a directory, in the order of drop_file_kinds (DOOR.SYS,
// then DOOR32.SYS). can_open(name) answers whether the directory's file of
// that name (found case-blind) can be opened for reading; one that cannot
// counts as missing. Each is asked once, the last of the order first.
template <class CanOpen>
DropFileChoice choose_drop_file(CanOpen&& can_open) {
  constexpr int n = static_cast<int>(std::size(drop_file_kinds));
  bool there[n] = {};
  for (int rank = n; rank >= 1; --rank) there[rank - 1] = can_open(drop_file_kind_at(rank).name);
  DropFileChoice choice;
  for (int rank = 1; rank <= n; ++rank) {
    if (!there[rank - 1]) continue;
    if (choice.kind == DropFileKind::none) {
      choice.kind = drop_file_kind_at(rank).kind;
    } else if (!choice.both_present) {
      choice.both_present = true;
      choice.also = drop_file_kind_at(rank).kind;
    }
  }
  return choice;
}

namespace drop_file_kinds_checks {
constexpr bool ranks_one_to_n() {
  const int n = static_cast<int>(std::size(drop_file_kinds));
  for (int rank = 1; rank <= n; ++rank) {
    int found = 0;
    for (const DropFileKindRow& row : drop_file_kinds) found += row.lookup == rank ? 1 : 0;
    if (found != 1) return false;
  }
  return true;
}
static_assert(ranks_one_to_n(), "each kind has a place of its own in the lookup");
}  // namespace drop_file_kinds_checks

}  // namespace zentu
