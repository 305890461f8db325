// Tests of the stored bulletin template lines: lengths, line ends, rendering and fields.
#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bulletins/frame.hpp"
#include "bulletins/information.hpp"
#include "bulletins/screen_render.hpp"
#include "bulletins/standings.hpp"

namespace zentu {
namespace {

// Puts the two single templates in an array, so that they go through the same checks as the tables
// of all_groups().
constexpr std::string_view row_templates[] = {ansi_row_template, plain_row_template};

struct Group {
  const char* name;
  std::span<const std::string_view> lines;
};

const std::vector<Group>& all_groups() {
  static const std::vector<Group> groups = {
      {"ansi_frame", ansi_frame},
      {"plain_frame", plain_frame},
      {"ansi_information_body", ansi_information_body},
      {"plain_information_body", plain_information_body},
      {"row templates", row_templates},
  };
  return groups;
}

TEST(TemplateLines, EachLineEndsInItsOnlyLineEnd) {
  for (const Group& g : all_groups()) {
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
      const std::string_view line = g.lines[i];
      // back() on an empty view is undefined and size() - 1 would wrap, so an empty line ends the
      // test here.
      ASSERT_FALSE(line.empty()) << g.name << " line " << i + 1;
      EXPECT_EQ(line.back(), '\n') << g.name << " line " << i + 1;
      // find() gives the first line end, so a match with the last index rules out an earlier one.
      EXPECT_EQ(line.find('\n'), line.size() - 1) << g.name << " line " << i + 1;
    }
  }
}

TEST(TemplateLines, EveryLineShowsSeventyFiveColumns) {
  for (const Group& g : all_groups()) {
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
      const std::string shown = render(g.lines[i]);
      // 75 columns and the line end make 76 characters; the escape sequences of an ANSI line must
      // leave nothing in the rendered text.
      EXPECT_EQ(shown.size(), 76u) << g.name << " line " << i + 1;
      EXPECT_EQ(shown.find('\n'), 75u) << g.name << " line " << i + 1;
    }
  }
}

TEST(FrameTemplates, AnsiLinesShowThePlainLines) {
  for (int i = 0; i < frame_line_count; ++i) {
    // These two lines are set one column apart in the two versions; the next test compares them.
    if (i == frame_footer_title || i == frame_notice_line) continue;
    EXPECT_EQ(render(ansi_frame[i]), std::string(plain_frame[i])) << "frame line " << i;
  }
}

TEST(FrameTemplates, AnsiFooterTextsStandOneColumnLeftOfThePlainOnes) {
  // The plain footer title and notice have five blanks before their text, the
  // ANSI ones four; the ANSI lines make up the column before the right frame.
  for (const FrameLine i : {frame_footer_title, frame_notice_line}) {
    const std::string_view plain = plain_frame[i];
    ASSERT_EQ(plain.substr(3, 5), "     ");
    std::string shifted(plain);
    // The five blanks stand at 3 to 7. In the notice line, dropping the one at 7 moves the text
    // from column 8 to 7 and the right frame from 72 to 71.
    shifted.erase(7, 1);
    // A blank put in at 71 moves the right frame back to 72, so the line keeps its 76 characters.
    shifted.insert(71, " ");
    EXPECT_EQ(render(ansi_frame[i]), shifted) << "frame line " << i;
  }
}

TEST(FrameTemplates, NoticeLinesCarryTheNoticeText) {
  EXPECT_EQ(footer_notice_text.size(), 61u);
  EXPECT_EQ(
      plain_frame[frame_notice_line],
      std::string("\xc3\xc4\xb4     ") + std::string(footer_notice_text) + "   \xc3\xc4\xb4\n");
  // Three frame characters, four blanks and 61 of text reach column 68; ESC[4C then skips four
  // columns without writing, so the right frame starts at 72 as in the plain line.
  EXPECT_EQ(ansi_frame[frame_notice_line], std::string("\xc3\xc4\x1b[1m\xb4    \x1b[0;36m") +
                                               std::string(footer_notice_text) +
                                               "\x1b[4C\x1b[1;31m\xc3\x1b[0;31m\xc4\xb4\n");
}

TEST(FrameTemplates, WritableFieldsAreBlankAndShowAtTheirPlainColumns) {
  struct Case {
    FrameLine line;
    // ansi_column is an offset into the stored line and counts its escape sequences; plain_column
    // is also the column on the screen.
    std::size_t ansi_column, plain_column, width;
  } cases[] = {
      {frame_system_line, ansi_frame_version.system_column, plain_frame_version.system_column, 27},
      {frame_system_line, ansi_frame_version.sysop_column, plain_frame_version.sysop_column, 23},
      {frame_updated_line, ansi_frame_version.updated_column, plain_frame_version.updated_column,
       std::string_view("Www Mmm dd hh:mm:ss yyyy").size()},
  };
  for (const Case& c : cases) {
    const std::string_view ansi = ansi_frame[c.line];
    const std::string_view plain = plain_frame[c.line];
    EXPECT_GE(blank_run(ansi, c.ansi_column), c.width) << c.ansi_column;
    EXPECT_GE(blank_run(plain, c.plain_column), c.width) << c.plain_column;
    // With a character other than a blank before it, the offset is the first blank of its run, not
    // one further in.
    EXPECT_NE(ansi[c.ansi_column - 1], ' ') << c.ansi_column;
    EXPECT_EQ(screen_column(ansi, c.ansi_column), c.plain_column) << c.ansi_column;
  }
  // A system name that fills its field ends just before the SysOp caption.
  const std::string_view plain = plain_frame[frame_system_line];
  EXPECT_EQ(plain.substr(plain_frame_version.system_column + 27, 6), "SysOp:");
  EXPECT_EQ(render(ansi_frame[frame_system_line].substr(0, ansi_frame_version.sysop_column)),
            plain.substr(0, plain_frame_version.sysop_column));
}

TEST(InformationTemplates, AnsiLinesShowThePlainLinesButTheStoredDigits) {
  // line counts from 1, column from 0: {3, 55, '2'} is index 55 of the third line, array element
  // 2.
  struct Digit {
    std::size_t line, column;
    char shown;
  };
  const Digit digits[] = {{3, 55, '2'}, {4, 55, '1'}, {7, 55, '2'}};
  for (std::size_t i = 0; i < 17; ++i) {
    std::string expected(plain_information_body[i]);
    for (const Digit& d : digits) {
      if (d.line == i + 1) {
        // The plain line must be blank there, or putting in the digit would hide a real
        // difference.
        ASSERT_EQ(expected[d.column], ' ') << "line " << d.line;
        expected[d.column] = d.shown;
      }
    }
    EXPECT_EQ(render(ansi_information_body[i]), expected) << "line " << i + 1;
  }
}

TEST(InformationTemplates, ValuePlacesAreBlankAndShowAtTheirPlainColumns) {
  for (const InformationFill& f : information_fills) {
    const std::string_view ansi = ansi_information_body[f.line - 1];
    const std::string_view plain = plain_information_body[f.line - 1];
    // A value place is blanks in the plain line and in the ANSI line but for
    // a stored default digit, with one more blank after it.
    EXPECT_EQ(blank_run(plain, f.plain_column) > f.width, true) << "line " << f.line;
    const std::size_t ansi_blanks = blank_run(ansi, f.ansi_column);
    const bool stored_digit = ansi[f.ansi_column] >= '0' && ansi[f.ansi_column] <= '9';
    // For a width of 3 this takes four blanks or more, or a digit and at least three blanks: both
    // leave a blank after the value.
    EXPECT_TRUE(ansi_blanks > f.width ||
                (stored_digit && blank_run(ansi, f.ansi_column + 1) >= f.width))
        << "line " << f.line;
    EXPECT_EQ(screen_column(ansi, f.ansi_column), f.plain_column) << "line " << f.line;
  }
}

}  // namespace
}  // namespace zentu
