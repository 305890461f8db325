#include "config/game_settings.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "text/memory_streams.hpp"

namespace zentu {
namespace {

// kdv.cfg whose line k begins with the two-digit number k, then k's last digit.
std::string numbered(int lines, const char* end = "\r\n") {
  std::string s;
  for (int k = 1; k <= lines; ++k) {
    char line[32];
    std::snprintf(line, sizeof line, "%02d%d rest", k, k % 10);
    s += line;
    s += end;
  }
  return s;
}

GameSettings read(const std::string& bytes) {
  StringSource source(bytes);
  auto reader = std::make_unique<TextReader>();
  reader->attach(source);
  return read_game_settings(*reader);
}

// Every field of the record, in the order it declares them, with its capacity.
std::vector<std::pair<std::string, std::size_t>> fields(const GameSettings& s) {
  std::vector<std::pair<std::string, std::size_t>> out;
  auto add = [&](const auto& field) { out.emplace_back(field, sizeof field - 1); };
  add(s.max_games), add(s.max_games_per_player), add(s.max_game_minutes),
      add(s.min_hours_between_turns), add(s.days_delete_completed),
      add(s.max_countries_transferred), add(s.days_max_turns_missed), add(s.days_delete_forgotten),
      add(s.points_3_players), add(s.points_4_players), add(s.points_5_players),
      add(s.points_6_players), add(s.one_survivor_alive), add(s.one_survivor_dead),
      add(s.two_survivors_winner), add(s.two_survivors_other), add(s.points_eliminating),
      add(s.team_eliminator_points), add(s.team_partner_points), add(s.points_eliminated),
      add(s.promotion_step), add(s.days_play_partner_turns), add(s.points_surrendering);
  return out;
}

TEST(GameSettings, EachSettingIsTheStartOfItsOwnLineInFileOrder) {
  // Each value fills its field and begins with the number of its line.
  const GameSettings s = read(numbered(40));
  int previous = 0;
  for (const auto& [value, capacity] : fields(s)) {
    ASSERT_EQ(value.size(), capacity) << value;
    const int number = std::stoi(value.substr(0, 2));
    if (capacity == 3) {
      EXPECT_EQ(value[2] - '0', number % 10) << value;
    }
    EXPECT_GT(number, previous) << value;  // distinct lines, in the file's order
    EXPECT_LE(number, settings_lines_read) << value;
    previous = number;
  }
  EXPECT_STREQ(s.promotion_step, "29");  // as the README documents it
}

TEST(GameSettings, ShortLinesMissingLinesAndShifts) {
  // 20 lines: the settings from the last ones on stay empty.
  GameSettings s = read(numbered(20));
  EXPECT_STREQ(s.max_games, "033");
  EXPECT_STREQ(s.points_surrendering, "");
  EXPECT_STREQ(s.promotion_step, "");

  // A value ends at its line end and is padded with blanks to its field:
  // a line of one digit, an empty line and the last line without its line
  // end all fill the field's width.
  s = read("1\r\n2\r\n7\r\n4 \r\n\r\n6\r\n9");
  EXPECT_STREQ(s.max_games, "7  ");
  EXPECT_STREQ(s.max_games_per_player, "4 ");
  EXPECT_STREQ(s.max_game_minutes, "   ");
  EXPECT_STREQ(s.min_hours_between_turns, "6 ");
  EXPECT_STREQ(s.days_delete_completed, "9 ");
  // Longer values are cut to the field as before.
  s = read("1\r\n2\r\n1234\r\n567\r\n");
  EXPECT_STREQ(s.max_games, "123");
  EXPECT_STREQ(s.max_games_per_player, "56");
}

TEST(GameSettings, ReadsOfTheLimitAroundLongLines) {
  // Line 3 of settings_read - 2 .. settings_read + 1 characters, ending in
  // "AB": a read takes settings_read - 1 of them at most, and what is left of
  // the line is read as line 4 (a value up to its line end, padded).
  struct Case {
    std::size_t length;
    const char* line4_start;
  } cases[] = {{settings_read - 2, "40"},  // the whole line and its end in one read
               {settings_read - 1, "  "},  // its line end alone, a blank value
               {settings_read, "B "},
               {settings_read + 1, "AB"}};
  for (const Case& c : cases) {
    std::string line3 = "120" + std::string(c.length - 5, 'x') + "AB";
    const GameSettings s = read("1\r\n2\r\n" + line3 + "\r\n404\r\n505\r\n");
    EXPECT_STREQ(s.max_games, "120") << c.length;
    EXPECT_STREQ(s.max_games_per_player, c.line4_start) << c.length;
  }
}

}  // namespace
}  // namespace zentu
