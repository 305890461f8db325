// Every field limit of the program, named once: the characters a field holds
// (its terminator not counted) and the limits of the line reads that fill
// them. A record declares its fields as FieldText<limit>, so the capacity is
// in the type.
#pragma once

#include <cstddef>

namespace zentu {

template <std::size_t Chars>
using FieldText = char[Chars + 1];

// The caller's data handed to the game.
inline constexpr std::size_t path_chars = 143;
inline constexpr std::size_t option_chars = 2;
inline constexpr std::size_t baud_chars = 5;
inline constexpr std::size_t port_chars = 1;
inline constexpr std::size_t time_chars = 7;
inline constexpr std::size_t first_chars = 59;
inline constexpr std::size_t last_chars = 29;
inline constexpr std::size_t extra_chars = 29;
// DOOR.SYS reads: the limits of the reads, terminator counted.
inline constexpr std::size_t drop_file_short_read = 50;
inline constexpr std::size_t drop_file_long_read = 80;
// The index of the port digit in DOOR.SYS line 1.
inline constexpr std::size_t drop_file_port_index = 3;

// Locations.
inline constexpr std::size_t saved_directory_chars = 143;
inline constexpr std::size_t directory_part_chars = 129;
inline constexpr std::size_t name_part_chars = 8;
inline constexpr std::size_t extension_part_chars = 4;  // its dot included
inline constexpr std::size_t bare_file_name_chars = name_part_chars + extension_part_chars;

// zentu.cfg.
inline constexpr std::size_t system_name_chars = 49;
inline constexpr std::size_t sysop_name_chars = 29;
inline constexpr std::size_t config_path_chars = 79;
inline constexpr std::size_t note_text_chars = 28;    // then its line end, when it had one
inline constexpr std::size_t frame_text_chars = 79;   // the start and end texts
inline constexpr std::size_t config_short_read = 50;  // lines 1 to 3, terminator counted
inline constexpr std::size_t config_long_read = 80;   // lines 4 to 13

// kdv.cfg.
inline constexpr std::size_t setting_chars = 2;
inline constexpr std::size_t wide_setting_chars = 3;
inline constexpr std::size_t settings_read = 83;  // terminator counted
inline constexpr int settings_lines_read = 34;

// Standings files and rows.
inline constexpr std::size_t points_read_chars = 6;
inline constexpr std::size_t name_read_chars = 23;
inline constexpr std::size_t points_shown_chars = 3;  // padded with blanks to this
inline constexpr std::size_t name_shown_chars = 23;
inline constexpr std::size_t position_chars = 3;  // more digits grow the row
inline constexpr std::size_t rank_title_chars = 24;
inline constexpr std::size_t rank_title_read_chars = 25;  // cut from the title table

}  // namespace zentu
