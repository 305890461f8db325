// The frame shared by every bulletin: the header of each kind and the
// footer, rendered for one version (ANSI or plain) from the values shown in
// them.
#pragma once

#include <cstddef>
#include <string_view>

#include "bulletins/frame_templates.hpp"
#include "text/dos_text_writer.hpp"

namespace zentu {

enum BulletinKind : int { kind_ranks = 1, kind_information = 2, kind_hall_of_fame = 3 };

// One version of the frame: its template lines and the byte columns of its
// writable fields.
struct FrameVersion {
  const std::string_view* lines;  // frame_line_count lines
  std::size_t system_column;      // the system name, in the System/SysOp line
  std::size_t sysop_column;       // the sysop name, in the same line
  std::size_t updated_column;     // the stamp, in the Updated line
};

inline constexpr FrameVersion ansi_frame_version{ansi_frame, 32, 81, 36};
inline constexpr FrameVersion plain_frame_version{plain_frame, 14, 49, 30};

// Room for any frame line with its terminator.
inline constexpr std::size_t frame_line_size = 128;
constexpr bool frame_lines_fit(const std::string_view* lines) {
  for (int i = 0; i < frame_line_count; ++i)
    if (lines[i].size() + 1 > frame_line_size) return false;
  return true;
}
static_assert(frame_lines_fit(ansi_frame) && frame_lines_fit(plain_frame));

// What a header shows besides its template lines.
struct FrameValues {
  const char* system_name = "";
  const char* sysop_name = "";
  const char* start_text = "";  // written before the header
  const char* end_text = "";    // written after the footer
  // "Www Mmm dd hh:mm:ss yyyy" of the last freshness test that passed, or ""
  // for the template's blank field.
  const char* updated = "";
};

void write_header(TextWriter& out, const FrameVersion& version, BulletinKind kind,
                  const FrameValues& values);
void write_footer(TextWriter& out, const FrameVersion& version, const FrameValues& values);

}  // namespace zentu
