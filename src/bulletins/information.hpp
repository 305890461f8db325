// The information bulletin's body: the game's settings written into the 17
// body lines of a version, rendered between the frame's header and footer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bulletins/information_templates.hpp"
#include "config/game_settings.hpp"
#include "text/dos_text_writer.hpp"

namespace zentu {

inline constexpr int information_line_count = 17;
// Room for any body line with its terminator.
inline constexpr std::size_t information_line_size = 128;
constexpr bool information_lines_fit(const std::string_view* lines) {
  for (int i = 0; i < information_line_count; ++i)
    if (lines[i].size() + 1 > information_line_size) return false;
  return true;
}
static_assert(information_lines_fit(ansi_information_body) &&
              information_lines_fit(plain_information_body));

// One value place: which setting, which body line (from 1), the column in
// each version and the width.
struct InformationFill {
  const char* (*value)(const GameSettings&);
  int line;
  std::uint16_t ansi_column;
  std::uint16_t plain_column;
  std::uint16_t width;
};

// One version of the body: its template lines and which column of a fill
// is its own.
using InformationColumn = std::uint16_t InformationFill::*;

struct InformationVersion {
  const std::string_view* lines;  // information_line_count lines
  InformationColumn column;
};
inline constexpr InformationVersion ansi_information_version{ansi_information_body,
                                                             &InformationFill::ansi_column};
inline constexpr InformationVersion plain_information_version{plain_information_body,
                                                              &InformationFill::plain_column};

// The value places, in fill order (the order of the settings).
extern const InformationFill information_fills[23];

// The body lines of one version with the settings written in.
struct InformationLines {
  char lines[information_line_count][information_line_size];
};

// Each value replaces the blanks of its place; a value shorter than its
// place moves the rest of its line left.
void fill_information(const InformationVersion& version, const GameSettings& settings,
                      InformationLines& out);
inline void fill_information_ansi(const GameSettings& settings, InformationLines& out) {
  fill_information(ansi_information_version, settings, out);
}
inline void fill_information_plain(const GameSettings& settings, InformationLines& out) {
  fill_information(plain_information_version, settings, out);
}
void write_information_body(TextWriter& out, const InformationLines& lines);

}  // namespace zentu
