// The caller's four values in a drop file (port, baud, name, minutes), read
// in groups of lines: a value comes from the last read of its group, and
// only when every read of the group delivered a line. A read takes at most
// its limit - 1 characters, so an overlong line is taken as two and shifts
// every later value one line up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/drop_file_name.hpp"

namespace zentu {

class TextReader;

// Capacities of the values the game receives, in characters.
inline constexpr std::size_t drop_port_capacity = 1;
inline constexpr std::size_t drop_baud_capacity = 5;  // the game reads a 16-bit number
inline constexpr std::size_t drop_time_capacity = 7;
inline constexpr std::size_t drop_first_capacity = 59;
// The largest read limit of a drop-file line, terminator counted.
inline constexpr std::size_t drop_line_limit = 80;

// How line 1 becomes the port.
enum class PortRule : std::uint8_t {
  digit_at_index_3,  // DOOR.SYS "COMn:": the one character at index 3
  comm_type,         // DOOR32.SYS comm type: '0' gives "0", anything else "1"
};

struct DropGroup {
  std::uint8_t limits[9];  // read limit of each line, terminator counted
  std::uint8_t count;
};

struct DropLayout {
  DropGroup port, baud, name, time;
  PortRule port_rule;
};

// DOOR.SYS: lines 1 (port), 2-5 (baud), 6-10 (name), 11-19 (time).
inline constexpr DropLayout door_sys_layout = {
    {{50}, 1},
    {{50, 50, 80, 80}, 4},
    {{80, 80, 80, 80, 80}, 5},
    {{80, 80, 80, 80, 80, 80, 80, 80, 80}, 9},
    PortRule::digit_at_index_3,
};

// DOOR32.SYS: lines 1 (comm type), 2-3 (baud), 4-6 (real name), 7-9
// (minutes), each line with the limit of the DOOR.SYS line of its number.
inline constexpr DropLayout door32_sys_layout = {
    {{50}, 1},
    {{50, 50}, 2},
    {{80, 80, 80}, 3},
    {{80, 80, 80}, 3},
    PortRule::comm_type,
};

const DropLayout& layout_of(DropFileKind kind);

// One value: the text of its group's last read without the line end, and
// the value as the game receives it.
template <std::size_t Capacity>
struct DropValue {
  bool complete = false;  // every read of the group delivered a line
  char read[drop_line_limit] = {};
  char passed[Capacity + 1] = {};
  // The value was changed on its way: cut to its capacity, or the port
  // taken out of its line.
  bool differs() const;
};

struct DropFields {
  DropValue<drop_port_capacity> port;
  DropValue<drop_baud_capacity> baud;
  DropValue<drop_first_capacity> first;  // the whole name; the last name stays empty
  DropValue<drop_time_capacity> time;
};

// Reads the four groups from the file's start. Lines after the last group
// are never read; the reader is not closed.
DropFields read_drop_fields(TextReader& in, const DropLayout& layout);

}  // namespace zentu
