// The caller's four values in a drop file (port, baud, name, minutes), read
// in groups of lines: a value comes from the last read of its group, and
// only when every read of the group delivered a line. Each read takes one
// whole line (TextReader::read_cut_line): a line longer than the read's
// limit - 1 characters is cut there and the rest of it skipped, and a
// Ctrl-Z ends the data only at the start of a line, so that no byte of a
// line moves a value into another line's place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/drop_file_name.hpp"
#include "text/dos_text_reader.hpp"
#include "text/field_limits.hpp"

namespace zentu {

// The largest read limit of a drop-file line, terminator counted.
inline constexpr std::size_t drop_line_limit = drop_file_long_read;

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
inline constexpr std::uint8_t drop_s = drop_file_short_read;
inline constexpr std::uint8_t drop_l = drop_file_long_read;
inline constexpr DropLayout door_sys_layout = {
    {{drop_s}, 1},
    {{drop_s, drop_s, drop_l, drop_l}, 4},
    {{drop_l, drop_l, drop_l, drop_l, drop_l}, 5},
    {{drop_l, drop_l, drop_l, drop_l, drop_l, drop_l, drop_l, drop_l, drop_l}, 9},
    PortRule::digit_at_index_3,
};

// DOOR32.SYS: lines 1 (comm type), 2-3 (baud), 4-6 (real name), 7-9
// (minutes), each line with the limit of the DOOR.SYS line of its number.
inline constexpr DropLayout door32_sys_layout = {
    {{drop_s}, 1},
    {{drop_s, drop_s}, 2},
    {{drop_l, drop_l, drop_l}, 3},
    {{drop_l, drop_l, drop_l}, 3},
    PortRule::comm_type,
};

const DropLayout& layout_of(DropFileKind kind);

// One value: the text of its group's last read without the line end, and
// the value cut to its field (the port taken out of its line), before the
// intake makes its words no options (LaunchArgs).
template <std::size_t Capacity>
struct DropValue {
  bool complete = false;  // every read of the group delivered a line
  char read[drop_line_limit] = {};
  char passed[Capacity + 1] = {};
};

// Digits of a DOOR32.SYS socket handle: a 64-bit value.
inline constexpr std::size_t socket_chars = 20;

struct DropFields {
  DropValue<port_chars> port;
  DropValue<baud_chars> baud;    // the game reads a 16-bit number: 5 digits
  DropValue<first_chars> first;  // the whole name; the last name stays empty
  DropValue<time_chars> time;
  // DOOR32.SYS: the caller's socket handle (line 2) when line 1 says telnet
  // ("2") and line 2 is a number from 1 to 20 digits, else "". Never a
  // game argument: only a runner's {socket} takes it.
  char socket[socket_chars + 1] = {};
};

// The handle of a DOOR32.SYS telnet connection, from its comm type line and
// its handle line (without line ends): the handle's digits, or "".
void door32_socket(const char* comm_type, const char* handle, char (&out)[socket_chars + 1]);

// Reads the four groups from the file's start. Lines after the last group
// are never read; the reader is not closed.
DropFields read_drop_fields(TextReader& in, const DropLayout& layout);

}  // namespace zentu
