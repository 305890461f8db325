/*
 * Checks the standings rows, the blank templates and the points arithmetic behind the rank titles.
 * The row tests build a row in memory through write_row, render it as a terminal would and compare
 * each text with the place its template gives it. They also check what lies around the texts, so a
 * frame character overwritten or moved shows up. The digit counter is checked by itself against
 * std::to_string, because a listing carries its state from row to row.
 */
#include "bulletins/standings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bulletins/rank_titles.hpp"
#include "bulletins/screen_render.hpp"
#include "text/memory_streams.hpp"

namespace zentu {
namespace {

TEST(RankTitle, ByPromotionLevel) {
  struct Case {
    int points;
    const char* step;
    const char* title;
  } cases[] = {
      {0, "10", "Civilian"},
      {9, "10", "Civilian"},
      {10, "10", "Private"},
      {19, "10", "Private"},
      {120, "10", "Captian"},
      {189, "10", "Lieutenant General"},
      {190, "10", "Five Star General"},
      {500, "10", "Five Star General"},
      {-15, "10", "Civilian"},
      {75, "", "Civilian"},
      {75, "0", "Civilian"},
      {75, "x", "Civilian"},
      {-20, "-5", "Corporal"},
      {32767, " 1", "Five Star General"},
  };
  for (const Case& c : cases) {
    char title[26];
    // The step arrives as text: "x" and "" parse to 0, which gives level 0. Points of 189 give 189
    // / 10 = 18, and 190 gives 19, the level from which the title stays the same. A negative
    // quotient such as -15 / 10 = -1 is a Civilian too, while -20 / -5 = 4 is a Corporal.
    rank_title(promotion_level(static_cast<std::int16_t>(c.points), decimal_value(c.step)), title);
    std::string want = c.title;
    want.resize(24, ' ');
    // title is compared as a C string, so this also requires a NUL right after the 24 padded
    // characters.
    EXPECT_EQ(title, want) << c.points << " / " << c.step;
  }
}

TEST(DecimalValue, SixteenBitsClamped) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42},       {"  -7x", -7},      {"\t+3", 3},      {"abc", 0},
      {"", 0},          {"- 5", 0},         {"99999", 32767}, {"-99999", -32768},
      {"32767", 32767}, {"-32768", -32768}, {"007", 7},       {"12 34", 12},
  };
  // The value is held at 32768 while digits are read, so "99999" ends as 32767 but "-99999" as
  // -32768. In "- 5" the blank after the sign ends the number before any digit, which gives 0.
  for (const Case& c : cases) EXPECT_EQ(decimal_value(c.text), c.value) << c.text;
}

// Makes one row with a writer of its own and returns its bytes without the CR LF, which it checks
// first. The flush has to come before sink.bytes is read.
std::string row(const RowVersion& v, std::string_view title, std::string_view name,
                std::string_view points, std::uint32_t position) {
  StringSink sink;
  auto out = std::make_unique<TextWriter>();
  out->attach(sink);
  write_row(*out, v, title, name, points, position);
  EXPECT_TRUE(out->flush());
  EXPECT_EQ(sink.bytes.substr(sink.bytes.size() - 2), "\r\n");
  return sink.bytes.substr(0, sink.bytes.size() - 2);
}

// The fields of each version: where a text is shown and how wide its place is.
using RowColumn = std::size_t RowColumns::*;
struct Field {
  RowColumn column;
  std::size_t width;
};
// The order matters: expect_fields pairs its texts with these entries by index, as position, name,
// points, title.
constexpr Field fields[] = {{&RowColumns::position, position_chars},
                            {&RowColumns::name, name_shown_chars},
                            {&RowColumns::points, points_read_chars},
                            {&RowColumns::title, rank_title_chars}};

TEST(RowTemplates, FieldsAreBlankAndShowWithinTheirPlainTwins) {
  // The ANSI name and title show one column off their plain twins, inside
  // the plain field's blanks; position and points show at the same column.
  for (const Field& f : fields) {
    const std::size_t ansi = ansi_row_version.columns.*f.column;
    const std::size_t plain = plain_row_version.columns.*f.column;
    // Blanks are counted in bytes from the field's column, so a column that points into an escape
    // sequence or at a frame character fails here.
    EXPECT_GE(blank_run(ansi_row_template, ansi), f.width) << ansi;
    EXPECT_GE(blank_run(plain_row_template, plain), f.width) << plain;
    const std::size_t shown = screen_column(ansi_row_template, ansi);
    // The name shows at column 10 against 9 in the plain row, the title at 45 against 46. The
    // smaller is taken from the larger because the columns are unsigned.
    EXPECT_LE(shown > plain ? shown - plain : plain - shown, 1u) << ansi;
    EXPECT_EQ(render(ansi_row_template).substr(shown, f.width), std::string(f.width, ' '));
  }
}

// Each text shows at its field's place in the row as a terminal shows it.
void expect_fields(const RowVersion& v, const std::string& row_bytes,
                   const std::vector<std::string>& texts) {
  const std::string shown = render(row_bytes);
  // The template's line end renders as one column and the row comes without its own, hence the 1
  // taken off. This holds for a row that has not grown, so positions passed here have to fit their
  // field.
  EXPECT_EQ(shown.size(), render(v.row_template).size() - 1);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The place is measured on the blank template and not on the row, so a text that shifts the
    // fields after it is noticed.
    const std::size_t at = screen_column(v.row_template, v.columns.*fields[i].column);
    EXPECT_EQ(shown.substr(at, texts[i].size()), texts[i]) << texts[i];
  }
}

TEST(StandingsRow, EachTextAtItsFieldInBothVersions) {
  struct Case {
    std::string title, name, points;
    std::uint32_t position;
  } cases[] = {
      {"Captian", "Ann Lee", "120", 1},
      {std::string(24, 't'), std::string(23, 'n'), "123456", 999},
      {"", "", "", 7},
  };
  // The second case fills the name, points and title fields to their last column, where a text one
  // place off would hit the frame. The third leaves those fields empty, so the template's blanks
  // have to show through.
  for (const Case& c : cases) {
    for (const RowVersion* v : {&ansi_row_version, &plain_row_version}) {
      const std::string r = row(*v, c.title, c.name, c.points, c.position);
      expect_fields(*v, r, {std::to_string(c.position), c.name, c.points, c.title});
      // The row's frame and every blank around the texts stay.
      std::string blanked = render(r);
      for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t at = screen_column(v->row_template, v->columns.*fields[i].column);
        const std::string text = i == 0   ? std::to_string(c.position)
                                 : i == 1 ? c.name
                                 : i == 2 ? c.points
                                          : c.title;
        // Each text is replaced by as many blanks, so the columns of the fields still to come do
        // not move. What is left must equal the blank template.
        blanked.replace(at, text.size(), std::string(text.size(), ' '));
      }
      const std::string blank_row = render(v->row_template);
      EXPECT_EQ(blanked, blank_row.substr(0, blank_row.size() - 1));
    }
  }
}

TEST(StandingsRow, ControlBytesOfNameAndPointsShowAsQuestionMarks) {
  for (const RowVersion* v : {&ansi_row_version, &plain_row_version}) {
    // In the name the escape byte alone is replaced, so "[2J" stays readable, and each of the
    // three control bytes after it gives one question mark. The points are written as two literals
    // because "\x1f2" would be read as one longer hex escape.
    const std::string r = row(*v, "Captian", "Eve\x1b[2J\b\a\r",
                              "1\x1f"
                              "2",
                              1);
    expect_fields(*v, r, {"1", "Eve?[2J???", "1?2", "Captian"});
    EXPECT_EQ(r.find_first_of("\b\a\r\x1f"), std::string::npos);
  }
  // The ANSI row's own escapes are the template's alone.
  const std::string plain_escapes = row(ansi_row_version, "", "", "", 1);
  // The name brings an escape byte of its own; with the count equal to that of a row without a
  // name, it cannot have reached the output.
  const std::string with_name = row(ansi_row_version, "", "\x1b[0;59;\"x\"p", "", 1);
  EXPECT_EQ(std::count(with_name.begin(), with_name.end(), '\x1b'),
            std::count(plain_escapes.begin(), plain_escapes.end(), '\x1b'));
}

TEST(StandingsRow, PositionsOfMoreDigitsGrowTheRow) {
  // The largest 32-bit number has ten digits and so fills the digits' buffer completely, with no
  // blanks left after it.
  for (std::uint32_t position : {999u, 1000u, 4294967295u}) {
    const std::string digits = std::to_string(position);
    const std::size_t growth = digits.size() > position_chars ? digits.size() - position_chars : 0;
    for (const RowVersion* v : {&ansi_row_version, &plain_row_version}) {
      const std::string r = row(*v, "", "", "", position);
      EXPECT_EQ(r.size(), v->row_template.size() - 1 + growth) << position;
      // The digits take the whole field and nothing after it is lost.
      const std::size_t at = v->columns.position;
      EXPECT_EQ(r.substr(at, digits.size()), digits);
      const std::size_t after = at + position_chars;
      // Everything from the end of the position's field on must reappear unchanged, moved right by
      // growth bytes.
      EXPECT_EQ(r.substr(after + growth),
                v->row_template.substr(after, v->row_template.size() - 1 - after))
          << position;
    }
  }
}

// A listing's digits are counted up row by row; any other position is
// formatted anew. Each time they are the decimal digits, then blanks.
TEST(StandingsRow, PositionsInOrderAndOutOfOrder) {
  std::vector<std::uint32_t> positions;
  // Counting from 1 to 10001 passes every carry up to 9999 + 1, including those that add a digit.
  for (std::uint32_t p = 1; p <= 10001; ++p) positions.push_back(p);
  for (std::uint32_t p :
       {7u, 7u, 99999u, 100000u, 100001u, 4294967294u, 4294967295u, 0u, 1u, 999u, 1000u, 10u, 9u})
    positions.push_back(p);
  // One PositionDigits serves all positions, as in a listing, so each result builds on the one
  // before. That is why the checks are ASSERTs: after a wrong state the later ones would mean
  // nothing.
  PositionDigits d;
  for (std::uint32_t position : positions) {
    set_position(d, position);
    std::string want = std::to_string(position);
    // Padding to the whole buffer checks the blanks too: going from 10001 to 7 must clear the old
    // digits.
    want.resize(row_parts::position_digits_size, ' ');
    ASSERT_EQ(std::string(d.digits, row_parts::position_digits_size), want) << position;
    ASSERT_EQ(d.count, std::to_string(position).size()) << position;
  }
}

}  // namespace
}  // namespace zentu
