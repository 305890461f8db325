#include "bulletins/standings.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bulletins/rank_titles.hpp"
#include "bulletins/row_templates.hpp"
#include "run/fake_run.hpp"

namespace zentu {
namespace {

TEST(RankTitle, ByPromotionLevel) {
  struct Case {
    int points;
    const char* step;
    const char* title;
  } cases[] = {
      {0, "10", "Civilian"},         {9, "10", "Civilian"},
      {10, "10", "Private"},         {19, "10", "Private"},
      {120, "10", "Captian"},        {189, "10", "Lieutenant General"},
      {190, "10", "Five Star General"}, {500, "10", "Five Star General"},
      {-15, "10", "Civilian"},       {75, "", "Civilian"},
      {75, "0", "Civilian"},         {75, "x", "Civilian"},
      {-20, "-5", "Corporal"},       {32767, " 1", "Five Star General"},
  };
  for (const Case& c : cases) {
    char title[26];
    rank_title(promotion_level(static_cast<std::int16_t>(c.points), decimal_value(c.step)),
               title);
    std::string want = c.title;
    want.resize(24, ' ');
    EXPECT_EQ(title, want) << c.points << " / " << c.step;
  }
}

TEST(DecimalValue, SixteenBitsClamped) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42},    {"  -7x", -7},   {"\t+3", 3},     {"abc", 0},        {"", 0},
      {"- 5", 0},    {"99999", 32767}, {"-99999", -32768}, {"32767", 32767},
      {"-32768", -32768}, {"007", 7}, {"12 34", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(decimal_value(c.text), c.value) << c.text;
}

struct StandingsRun : FakeRun {
  explicit StandingsRun(const std::string& standings) {
    host.add_dir("/c/BULL");
    host.add_file("/c/KDV/winners.kdv", standings, host.clock);
    std::strcpy(run->args.path, "C:\\KDV\\KDV");
    std::strcpy(run->settings.promotion_step, "10");
    save_location(*run);
  }
  // The rows of the plain bulletin: the lines after the header's nine (no
  // start text), up to the footer's five.
  std::vector<std::string> plain_rows() {
    std::vector<std::string> lines;
    const std::string& file = host.file("/c/BULL/R.TXT");
    std::size_t at = 0;
    while (at < file.size()) {
      std::size_t end = file.find("\r\n", at);
      lines.push_back(file.substr(at, end - at));
      at = end + 2;
    }
    return {lines.begin() + 9, lines.end() - 5};
  }
};

std::string plain_row(const std::string& position, const std::string& name,
                      const std::string& points, const std::string& title) {
  std::string row(plain_row_template.substr(0, 75));
  auto put = [&](std::size_t column, std::string value, std::size_t width) {
    value.resize(std::max(value.size(), width), ' ');
    row.replace(column, value.size(), value);
  };
  put(9, name, 23);
  put(46, title, 24);
  put(36, points, 3);
  if (position.size() <= 3)
    put(4, position, 0);
  else
    row.replace(4, 3, position);
  return row;
}

TEST(Standings, RowsInFileOrder) {
  StandingsRun f("120\r\nAnn Lee\r\n-15\r\nBo\r\nxyz\r\nCy\r\n1234567\r\nDee\r\n");
  write_standings(*f.run, "WINNERS.KDV", "C:\\BULL\\R.ANS", "C:\\BULL\\R.TXT", kind_ranks);
  EXPECT_EQ(f.host.open_files(), 0);
  std::vector<std::string> want = {
      plain_row("1", "Ann Lee", "120", "Captian"),
      plain_row("2", "Bo", "-15", "Civilian"),
      plain_row("3", "Cy", "xyz", "Civilian"),
      // Six characters of points, then the rest of the line is the name.
      plain_row("4", "7", "123456", "Five Star General"),
  };
  EXPECT_EQ(f.plain_rows(), want);
}

TEST(Standings, IncompleteLastRecordAndShortFiles) {
  struct Case {
    std::string file;
    std::vector<std::string> rows;
  } cases[] = {
      {"", {}},
      {"10\r\nAl\r\n\r\n", {plain_row("1", "Al", "10", "Private")}},
      {"10\r\nAl", {plain_row("1", "Al", "10", "Private")}},
      {"10\r\n", {}},
      {"5\r\n" + std::string(25, 'n') + "\r\n7\r\nZed\r\n",
       {plain_row("1", std::string(23, 'n'), "5", "Civilian"),
        plain_row("2", "7", "nn", "Civilian")}},
  };
  for (const Case& c : cases) {
    StandingsRun f(c.file);
    write_standings(*f.run, "winners.kdv", "C:\\BULL\\R.ANS", "C:\\BULL\\R.TXT", kind_ranks);
    EXPECT_EQ(f.plain_rows(), c.rows) << c.file;
  }
}

TEST(Standings, PositionsOfFourDigitsGrowTheRow) {
  std::string file;
  for (int i = 0; i < 1000; ++i) file += "1\r\nP\r\n";
  StandingsRun f(file);
  write_standings(*f.run, "winners.kdv", "C:\\BULL\\R.ANS", "C:\\BULL\\R.TXT", kind_ranks);
  std::vector<std::string> rows = f.plain_rows();
  ASSERT_EQ(rows.size(), 1000u);
  EXPECT_EQ(rows[9], plain_row("10", "P", "1", "Civilian"));
  EXPECT_EQ(rows[999], plain_row("1000", "P", "1", "Civilian"));
  EXPECT_EQ(rows[999].size(), 76u);
  const std::string& ansi = f.host.file("/c/BULL/R.ANS");
  EXPECT_NE(ansi.find("1000\x1b[1;30m"), std::string::npos);
}

TEST(Standings, StaleMissingOrSwitchedOffWritesNothing) {
  {
    StandingsRun f("1\r\nA\r\n");
    f.host.add_file("/c/KDV/winners.kdv", "1\r\nA\r\n", f.host.clock - 2701);
    write_standings(*f.run, "winners.kdv", "C:\\BULL\\R.ANS", "C:\\BULL\\R.TXT", kind_ranks);
    EXPECT_FALSE(f.host.has_file("/c/BULL/R.TXT"));
    EXPECT_EQ(f.host.open_files(), 0);
  }
  {
    StandingsRun f("1\r\nA\r\n");
    write_standings(*f.run, "winners.top", "C:\\BULL\\R.ANS", "C:\\BULL\\R.TXT", kind_ranks);
    EXPECT_FALSE(f.host.has_file("/c/BULL/R.TXT"));
  }
  {
    StandingsRun f("1\r\nA\r\n");
    write_standings(*f.run, "winners.kdv", "C:\\BULL\\R.ANS", "NO", kind_ranks);
    EXPECT_TRUE(f.host.has_file("/c/BULL/R.ANS"));
    EXPECT_FALSE(f.host.has_file("/c/BULL/R.TXT"));
  }
}

}  // namespace
}  // namespace zentu
