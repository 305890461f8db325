/*
 * Renders header and footer into a memory sink through framed() and checks the lines that come
 * out, in the ANSI and the plain version. One test compares the order of template lines for each
 * bulletin kind, one the filled names and stamp as shown on screen, one names of the greatest
 * length. Expected lines come from the version's own template table, so a changed template text
 * needs no change in the order test. Line indexes depend on the kind and on whether there is a
 * start text.
 */
#include "bulletins/frame.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bulletins/screen_render.hpp"
#include "text/field_limits.hpp"
#include "text/memory_streams.hpp"

namespace zentu {
namespace {

// Start and end texts are one line each; the index sums below count on that.
const FrameValues sample{"Sample Board", "Chris Sample", "start\n", "end\n",
                         "Mon Jan 05 07:08:09 2026"};

// Header and footer of one version, as the lines written.
std::vector<std::string> framed(const FrameVersion& v, BulletinKind kind,
                                const FrameValues& values) {
  // No body is written, so the footer follows the header directly. The flush has to come before
  // the sink's bytes are read.
  StringSink sink;
  auto out = std::make_unique<TextWriter>();
  out->attach(sink);
  write_header(*out, v, kind, values);
  write_footer(*out, v, values);
  EXPECT_TRUE(out->flush());
  return dos_lines(sink.bytes);
}

// Drops the template's final "\n", since the lines from dos_lines carry no line end.
std::string line_of(std::string_view t) { return std::string(t.substr(0, t.size() - 1)); }

TEST(Frame, HeaderOfEachKindAndFooter) {
  using L = FrameLine;
  struct Case {
    BulletinKind kind;
    std::vector<L> lines;
  } cases[] = {
      {kind_ranks,
       {frame_top_border, frame_title_rule, frame_ranks_title, frame_separator, frame_system_line,
        frame_updated_line, frame_table_top_rule, frame_column_captions, frame_table_rule}},
      {kind_information,
       {frame_top_border, frame_title_rule, frame_information_title, frame_separator,
        frame_system_line, frame_updated_line, frame_empty_line}},
      {kind_hall_of_fame,
       {frame_top_border, frame_title_rule, frame_ranks_title, frame_hall_of_fame_title,
        frame_separator, frame_system_line, frame_updated_line, frame_table_top_rule,
        frame_column_captions, frame_table_rule}},
  };
  const std::vector<L> footer = {frame_separator, frame_footer_title, frame_notice_line,
                                 frame_footer_rule, frame_bottom_border};
  for (const Case& c : cases) {
    for (const FrameVersion* v : {&ansi_frame_version, &plain_frame_version}) {
      const std::vector<std::string> got = framed(*v, c.kind, sample);
      // The two ones are the start and end texts: for ranks 1 + 9 + 5 + 1 = 16 lines.
      ASSERT_EQ(got.size(), 1 + c.lines.size() + footer.size() + 1) << c.kind;
      EXPECT_EQ(got.front(), "start");
      EXPECT_EQ(got.back(), "end");
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const L l = c.lines[i];
        if (l == frame_system_line || l == frame_updated_line) continue;  // filled: below
        EXPECT_EQ(got[1 + i], line_of(v->lines[l])) << c.kind << " line " << i;
      }
      for (std::size_t i = 0; i < footer.size(); ++i)
        EXPECT_EQ(got[1 + c.lines.size() + i], line_of(v->lines[footer[i]])) << c.kind;
    }
  }
}

// The row of the frame that starts with the caption's line, as shown.
std::string shown_line(const FrameVersion& v, FrameLine which, const FrameValues& values) {
  const std::vector<std::string> got = framed(v, kind_information, values);
  // Holds for the information kind with a one-line start text: start is 0, four frame lines
  // follow, then System/SysOp at 5 and Updated at 6.
  return render(got[which == frame_system_line ? 5 : 6]);
}

TEST(Frame, NamesAndStampStandTwoBlanksAfterTheirCaptionsInBothVersions) {
  for (const FrameVersion* v : {&ansi_frame_version, &plain_frame_version}) {
    const std::string system = shown_line(*v, frame_system_line, sample);
    // The caption and its two blanks take 9 columns, so the name shows at 5 + 9 = 14, the plain
    // version's system_column; the ANSI version shows it there too, from byte 32.
    EXPECT_EQ(system.find("System:  Sample Board "), 5u);
    EXPECT_NE(system.find("SysOp:  Chris Sample "), std::string::npos);
    const std::string updated = shown_line(*v, frame_updated_line, sample);
    EXPECT_NE(updated.find("Updated:  Mon Jan 05 07:08:09 2026 "), std::string::npos);
    // Filling the fields must not change the shown width of either line.
    EXPECT_EQ(system.size(), 75u);
    EXPECT_EQ(updated.size(), 75u);
  }
  // Without names and stamp the lines are the templates'.
  for (const FrameVersion* v : {&ansi_frame_version, &plain_frame_version}) {
    const std::vector<std::string> got = framed(*v, kind_information, FrameValues{});
    EXPECT_EQ(got[4], line_of(v->lines[frame_system_line]));  // no start text: one line less
    EXPECT_EQ(got[5], line_of(v->lines[frame_updated_line]));
  }
}

TEST(Frame, LongNamesNeverBreakTheLine) {
  const std::string system(system_name_chars, 's');
  const std::string sysop(sysop_name_chars, 'o');
  const FrameValues values{system.c_str(), sysop.c_str(), "", "", ""};
  for (const FrameVersion* v : {&ansi_frame_version, &plain_frame_version}) {
    const std::vector<std::string> got = framed(*v, kind_ranks, values);
    const std::string line = got[4];  // no start text
    // The added one is the line end that dos_lines took off. Equal sizes show that the names
    // overwrote bytes and inserted none.
    ASSERT_EQ(line.size() + 1, v->lines[frame_system_line].size());
    // The sysop name takes its place over the long system name, cut where
    // the line's right frame would begin.
    EXPECT_EQ(line.substr(v->system_column, v->sysop_column - v->system_column),
              std::string(v->sysop_column - v->system_column, 's'));
    // substr stops at the end of the line, so rest may be shorter than the name; its own size is
    // therefore the measure.
    const std::string rest = line.substr(v->sysop_column, sysop.size());
    EXPECT_EQ(rest, std::string(rest.size(), 'o'));
  }
}

}  // namespace
}  // namespace zentu
