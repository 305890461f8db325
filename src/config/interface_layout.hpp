// zentu.cfg's 13 lines as one table: each line's number, its label in the
// log and --check (an output's name for a path line), its kind (how it is
// read and kept, and for a path whether its file is replaced or appended
// to) and its field of InterfaceConfig. The reader, the run's outputs and
// --check all take the layout from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "config/interface_config.hpp"

namespace zentu {

enum class ConfigLineKind : std::uint8_t {
  unused,         // read (a short read), not kept
  name,           // a short read, kept without its line end, cut to its field
  path,           // a bulletin's path: its file is replaced whole
  appended_path,  // the note's path: its file is appended to
  note_text,      // kept cut to its field, then its line end when it had one
  frame_text,     // kept with its line end, cut to its field
};

// The field a line's value is kept in: its bytes, and its text.
struct ConfigField {
  std::span<char> (*at)(InterfaceConfig&) = nullptr;
  const char* (*text)(const InterfaceConfig&) = nullptr;
};

template <auto member>
constexpr ConfigField config_field() {
  return {[](InterfaceConfig& c) { return std::span<char>(c.*member); },
          [](const InterfaceConfig& c) -> const char* { return c.*member; }};
}

struct ConfigLine {
  int line;
  const char* label;
  ConfigLineKind kind;
  ConfigField field;  // none for an unused line
};

inline constexpr ConfigLine config_lines[] = {
    {1, "unused", ConfigLineKind::unused, {}},
    {2, "system name", ConfigLineKind::name, config_field<&InterfaceConfig::system_name>()},
    {3, "sysop name", ConfigLineKind::name, config_field<&InterfaceConfig::sysop_name>()},
    {4, "note", ConfigLineKind::appended_path, config_field<&InterfaceConfig::note_path>()},
    {5, "note text", ConfigLineKind::note_text, config_field<&InterfaceConfig::note_text>()},
    {6, "ranks-plain", ConfigLineKind::path, config_field<&InterfaceConfig::ranks_plain_path>()},
    {7, "ranks-ansi", ConfigLineKind::path, config_field<&InterfaceConfig::ranks_ansi_path>()},
    {8, "info-plain", ConfigLineKind::path, config_field<&InterfaceConfig::info_plain_path>()},
    {9, "info-ansi", ConfigLineKind::path, config_field<&InterfaceConfig::info_ansi_path>()},
    {10, "fame-plain", ConfigLineKind::path, config_field<&InterfaceConfig::fame_plain_path>()},
    {11, "fame-ansi", ConfigLineKind::path, config_field<&InterfaceConfig::fame_ansi_path>()},
    {12, "bulletin start text", ConfigLineKind::frame_text,
     config_field<&InterfaceConfig::bulletin_start_text>()},
    {13, "bulletin end text", ConfigLineKind::frame_text,
     config_field<&InterfaceConfig::bulletin_end_text>()},
};
inline constexpr int config_line_count = static_cast<int>(std::size(config_lines));

constexpr bool is_output_line(ConfigLineKind kind) {
  return kind == ConfigLineKind::path || kind == ConfigLineKind::appended_path;
}
// A line's row (nullptr for a number past the table).
constexpr const ConfigLine* config_line(int line) {
  for (const ConfigLine& row : config_lines)
    if (row.line == line) return &row;
  return nullptr;
}
// The lines that name an output's file: one output each.
constexpr int config_output_lines() {
  int n = 0;
  for (const ConfigLine& row : config_lines)
    if (is_output_line(row.kind)) ++n;
  return n;
}
// The read limit of a line, its terminator counted: lines 1 to 3 are short reads.
constexpr std::size_t config_read_limit(ConfigLineKind kind) {
  return kind == ConfigLineKind::unused || kind == ConfigLineKind::name ? config_short_read
                                                                        : config_long_read;
}

namespace interface_layout_checks {
constexpr bool numbered_in_order() {
  for (int i = 0; i < config_line_count; ++i)
    if (config_lines[i].line != i + 1) return false;
  return true;
}
static_assert(numbered_in_order(), "each line's row stands at its own place");
// A path field holds a whole long read, which the reader copies uncut.
static_assert(config_path_chars + 1 >= config_long_read);
}  // namespace interface_layout_checks

}  // namespace zentu
