// The caller's data handed to the game, read from the command line or from
// the DOOR.SYS drop file. No word of a caller's value reaches the game or a
// runner as an option (text/option_marks), and in the drop-file form no
// empty value lets a later one take its place among the game's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/drop_file_fields.hpp"
#include "text/dos_text_reader.hpp"
#include "text/field_limits.hpp"

namespace zentu {

// The values that come from the caller, in the order of the command tail.
// option and extra are the sysop's (the door's own arguments).
enum class CallerValue : std::uint8_t { baud, port, time, first, last };
inline constexpr std::size_t caller_value_count = 5;
// Its name in the log and the report.
std::string_view caller_value_name(CallerValue value);

// A word of a caller's value that began with an option mark: its value, the
// index of its first byte (now '_') and what that byte was.
struct MaskedWord {
  CallerValue value = CallerValue::first;
  std::uint8_t at = 0;
  char was = '\0';
};
// One word for every two characters of each caller value (a mark and a
// blank), rounded up.
inline constexpr std::size_t max_masked_words = (baud_chars + 1) / 2 + (port_chars + 1) / 2 +
                                                (time_chars + 1) / 2 + (first_chars + 1) / 2 +
                                                (last_chars + 1) / 2;

struct LaunchArgs {
  FieldText<path_chars> path = {};
  FieldText<option_chars> option = {};
  FieldText<baud_chars> baud = {};
  FieldText<port_chars> port = {};
  FieldText<time_chars> time = {};
  FieldText<first_chars> first = {};
  FieldText<last_chars> last = {};
  FieldText<extra_chars> extra = {};
  // The caller's DOOR32.SYS telnet socket handle ("" for none): for a
  // runner's {socket}, never part of the game's command line.
  char socket[socket_chars + 1] = {};
  // The words masked, in the order of the tail.
  MaskedWord masked[max_masked_words] = {};
  std::size_t masked_count = 0;
  // Drop-file form: the port, baud or time that held no word while a later
  // value held one, each passed as "0" (indexed by CallerValue).
  bool zeroed[caller_value_count] = {};
  bool any_zeroed() const;
  // The host refused socket as no socket of this process (Host::check_socket):
  // {socket} then names none.
  bool socket_refused = false;
};

// The field of a caller value.
const char* caller_value(const LaunchArgs& args, CallerValue value);

// A masked word as it was read and as it is passed (the rest of its value
// after it, up to a blank, is the same in both).
struct MaskedWordText {
  char read[first_chars + 1] = {};
  std::string_view passed;
};
MaskedWordText masked_word_text(const LaunchArgs& args, const MaskedWord& word);

// Fields from arguments 1 to 8, each cut to its field; arguments that are
// not there leave their fields empty. argv[0] is the program's own name.
// The words of first and last are masked.
LaunchArgs intake_command_line(int argc, const char* const* argv);
// port, baud, first and time from the drop file's values, then path and
// option from arguments 1 and 2. The words of the four values are masked,
// and a port, baud or time that holds no word while a later value holds
// one is "0".
LaunchArgs intake_drop_fields(const DropFields& fields, int argc, const char* const* argv);
// The same, with the values read from a DOOR.SYS.
LaunchArgs intake_drop_file(TextReader& door_sys, int argc, const char* const* argv);

}  // namespace zentu
