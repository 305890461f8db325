// Tests of the stored bulletin template lines: lengths, line ends, rendering and fields.
#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bulletins/frame_templates.hpp"
#include "bulletins/information_templates.hpp"
#include "bulletins/row_templates.hpp"

namespace zentu {
namespace {

constexpr std::string_view row_templates[] = {ansi_row_template, plain_row_template};

struct Group {
  const char* name;
  std::span<const std::string_view> lines;
  std::vector<std::size_t> lengths;
};

const std::vector<Group>& all_groups() {
  static const std::vector<Group> groups = {
      {"ansi_frame", ansi_frame,
       {83, 87, 124, 122, 124, 87, 120, 83, 97, 96, 97, 28, 105, 101, 87, 76}},
      {"plain_frame", plain_frame, std::vector<std::size_t>(16, 76)},
      {"ansi_information_body", ansi_information_body,
       {65, 100, 103, 103, 101, 67, 86, 112, 101, 97, 75, 97, 104, 119, 119, 119, 114}},
      {"plain_information_body", plain_information_body, std::vector<std::size_t>(17, 76)},
      {"row templates", row_templates, {134, 76}},
  };
  return groups;
}

// What a terminal shows for a line: ESC [ params letter shows nothing, except
// ESC [ n C, which skips n columns (shown here as n blanks); every other byte
// is one column. A sequence that does not end in a letter is a failure.
std::string render(std::string_view line) {
  std::string shown;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '\x1b') {
      shown += line[i++];
      continue;
    }
    if (i + 1 >= line.size() || line[i + 1] != '[') {
      ADD_FAILURE() << "escape without [ at byte " << i;
      return shown;
    }
    std::size_t end = i + 2;
    while (end < line.size() &&
           ((line[end] >= '0' && line[end] <= '9') || line[end] == ';')) {
      ++end;
    }
    if (end >= line.size() || !((line[end] >= 'A' && line[end] <= 'Z') ||
                                (line[end] >= 'a' && line[end] <= 'z'))) {
      ADD_FAILURE() << "unfinished escape sequence at byte " << i;
      return shown;
    }
    if (line[end] == 'C') {
      shown.append(std::stoul(std::string(line.substr(i + 2, end - i - 2))), ' ');
    }
    i = end + 1;
  }
  return shown;
}

// The screen column at which byte column of line is shown.
std::size_t screen_column(std::string_view line, std::size_t column) {
  return render(line.substr(0, column)).size();
}

// The number of blanks in line from column on.
std::size_t blank_run(std::string_view line, std::size_t column) {
  std::size_t n = 0;
  while (column + n < line.size() && line[column + n] == ' ') ++n;
  return n;
}

std::size_t at(int column) { return static_cast<std::size_t>(column); }

TEST(TemplateLines, StoredLengthsAreTheGivenByteCounts) {
  for (const Group& g : all_groups()) {
    ASSERT_EQ(g.lines.size(), g.lengths.size()) << g.name;
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
      EXPECT_EQ(g.lines[i].size(), g.lengths[i]) << g.name << " line " << i + 1;
    }
  }
}

TEST(TemplateLines, EachLineEndsInItsOnlyLineEnd) {
  for (const Group& g : all_groups()) {
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
      const std::string_view line = g.lines[i];
      ASSERT_FALSE(line.empty()) << g.name << " line " << i + 1;
      EXPECT_EQ(line.back(), '\n') << g.name << " line " << i + 1;
      EXPECT_EQ(line.find('\n'), line.size() - 1) << g.name << " line " << i + 1;
    }
  }
}

TEST(TemplateLines, EveryLineShowsSeventyFiveColumns) {
  for (const Group& g : all_groups()) {
    for (std::size_t i = 0; i < g.lines.size(); ++i) {
      const std::string shown = render(g.lines[i]);
      EXPECT_EQ(shown.size(), 76u) << g.name << " line " << i + 1;
      EXPECT_EQ(shown.find('\n'), 75u) << g.name << " line " << i + 1;
    }
  }
}

TEST(FrameTemplates, AnsiLinesShowThePlainLines) {
  for (int i = 0; i < frame_line_count; ++i) {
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
    shifted.erase(7, 1);
    shifted.insert(71, " ");
    EXPECT_EQ(render(ansi_frame[i]), shifted) << "frame line " << i;
  }
}

TEST(FrameTemplates, NoticeLinesCarryTheNoticeText) {
  EXPECT_EQ(footer_notice_text.size(), 61u);
  EXPECT_EQ(plain_frame[frame_notice_line],
            std::string("\xc3\xc4\xb4     ") + std::string(footer_notice_text) + "   \xc3\xc4\xb4\n");
  EXPECT_EQ(ansi_frame[frame_notice_line],
            std::string("\xc3\xc4\x1b[1m\xb4    \x1b[0;36m") + std::string(footer_notice_text) +
                "\x1b[4C\x1b[1;31m\xc3\x1b[0;31m\xc4\xb4\n");
}

TEST(FrameTemplates, WritableFieldsAreBlankRunsAtTheirColumns) {
  struct Case {
    FrameLine line;
    int ansi_column, plain_column;
    std::size_t ansi_width, plain_width;
  } cases[] = {
      {frame_system_line, ansi_system_column, plain_system_column, 27, 27},
      {frame_system_line, ansi_sysop_column, plain_sysop_column, 23, 23},
      {frame_updated_line, ansi_updated_column, plain_updated_column, 26, 42},
  };
  for (const Case& c : cases) {
    const std::string_view ansi = ansi_frame[c.line];
    const std::string_view plain = plain_frame[c.line];
    EXPECT_EQ(blank_run(ansi, at(c.ansi_column)), c.ansi_width) << c.ansi_column;
    EXPECT_EQ(blank_run(plain, at(c.plain_column)), c.plain_width) << c.plain_column;
    EXPECT_NE(ansi[at(c.ansi_column) - 1], ' ') << c.ansi_column;
    EXPECT_EQ(screen_column(ansi, at(c.ansi_column)), at(c.plain_column)) << c.ansi_column;
  }
  // A system name that fills its field ends just before the SysOp caption.
  EXPECT_EQ(ansi_frame[frame_system_line].substr(at(ansi_system_column) + 27, 13),
            std::string_view("\x1b[0;36mSysOp:"));
  EXPECT_EQ(plain_frame[frame_system_line].substr(at(plain_system_column) + 27, 6),
            std::string_view("SysOp:"));
}

TEST(InformationTemplates, AnsiLinesShowThePlainLinesButTheStoredDigits) {
  struct Digit {
    std::size_t line, column;
    char shown;
  };
  const Digit digits[] = {{3, 55, '2'}, {4, 55, '1'}, {7, 55, '2'}};
  for (std::size_t i = 0; i < 17; ++i) {
    std::string expected(plain_information_body[i]);
    for (const Digit& d : digits) {
      if (d.line == i + 1) {
        ASSERT_EQ(expected[d.column], ' ') << "line " << d.line;
        expected[d.column] = d.shown;
      }
    }
    EXPECT_EQ(render(ansi_information_body[i]), expected) << "line " << i + 1;
  }
}

TEST(InformationTemplates, ValuePlacesHoldBlanksOrTheStoredDigit) {
  struct Place {
    std::size_t line, ansi_column, plain_column, width;
    std::string_view ansi_stored;
  } places[] = {
      {13, 44, 33, 3, "   "}, {16, 48, 33, 2, "  "}, {14, 48, 33, 3, "   "},
      {15, 48, 33, 2, "  "},  {15, 99, 68, 2, "  "}, {17, 48, 33, 2, "  "},
      {17, 94, 68, 2, "  "},  {14, 99, 68, 2, "  "}, {2, 32, 20, 2, "  "},
      {3, 32, 20, 2, "  "},   {4, 32, 20, 2, "  "},  {5, 32, 20, 2, "  "},
      {3, 66, 55, 2, "2 "},   {4, 66, 55, 2, "1 "},  {6, 30, 55, 2, "  "},
      {7, 49, 55, 2, "2 "},   {8, 42, 27, 2, "  "},  {9, 77, 59, 2, "  "},
      {10, 73, 59, 2, "  "},  {9, 42, 27, 2, "  "},  {11, 39, 27, 2, "  "},
      {16, 99, 68, 2, "  "},  {10, 38, 27, 2, "  "},
  };
  for (const Place& p : places) {
    const std::string_view ansi = ansi_information_body[p.line - 1];
    const std::string_view plain = plain_information_body[p.line - 1];
    EXPECT_EQ(ansi.substr(p.ansi_column, p.width), p.ansi_stored)
        << "line " << p.line << " ANSI " << p.ansi_column;
    EXPECT_EQ(plain.substr(p.plain_column, p.width), std::string(p.width, ' '))
        << "line " << p.line << " plain " << p.plain_column;
    EXPECT_EQ(ansi[p.ansi_column + p.width], ' ') << "line " << p.line;
    EXPECT_EQ(plain[p.plain_column + p.width], ' ') << "line " << p.line;
    EXPECT_EQ(screen_column(ansi, p.ansi_column), p.plain_column) << "line " << p.line;
  }
  // The values left of "points" in lines 9 and 10 follow the printed minus sign.
  for (const std::size_t line : {9u, 10u}) {
    EXPECT_EQ(plain_information_body[line - 1][26], '-') << "line " << line;
  }
  EXPECT_EQ(ansi_information_body[8][41], '-');
  EXPECT_EQ(ansi_information_body[9][37], '-');
}

TEST(RowTemplates, AnsiRowShowsThePlainRow) {
  EXPECT_EQ(render(ansi_row_template), std::string(plain_row_template));
}

TEST(RowTemplates, FieldsAreBlankRunsOfTheirWidths) {
  struct Field {
    std::size_t ansi_column, ansi_width, plain_column, plain_width;
  } fields[] = {
      {15, 3, 4, 3},     // position
      {32, 23, 9, 24},   // name
      {69, 6, 36, 6},    // points
      {89, 27, 46, 26},  // rank title
  };
  for (const Field& f : fields) {
    EXPECT_EQ(blank_run(ansi_row_template, f.ansi_column), f.ansi_width) << f.ansi_column;
    EXPECT_NE(ansi_row_template[f.ansi_column - 1], ' ') << f.ansi_column;
    EXPECT_EQ(blank_run(plain_row_template, f.plain_column), f.plain_width) << f.plain_column;
  }
}

}  // namespace
}  // namespace zentu
