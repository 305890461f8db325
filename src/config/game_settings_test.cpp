#include "config/game_settings.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bulletins/frame_templates.hpp"
#include "config/freshness.hpp"
#include "run/fake_run.hpp"

namespace zentu {
namespace {

// kdv.cfg whose line k begins with the two-digit number k and more text.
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

struct Imported {
  GameSettings settings;
  int fresh;
};

Imported import(const std::string& bytes, Seconds age) {
  FakeRun f;
  f.host.add_file("/c/KDV/kdv.cfg", bytes, f.host.clock - age);
  save_location(*f.run);
  enter_location(*f.run, "C:\\KDV\\KDV");
  int fresh = import_game_settings(*f.run);
  EXPECT_EQ(f.host.open_files(), 0);
  return {f.run->settings, fresh};
}

TEST(GameSettings, LineMapWidthsTwoAndThree) {
  Imported i = import(numbered(40), 0);
  const GameSettings& s = i.settings;
  EXPECT_EQ(i.fresh, 1);
  EXPECT_STREQ(s.max_games, "033");
  EXPECT_STREQ(s.max_games_per_player, "04");
  EXPECT_STREQ(s.max_game_minutes, "055");
  EXPECT_STREQ(s.min_hours_between_turns, "06");
  EXPECT_STREQ(s.days_delete_completed, "07");
  EXPECT_STREQ(s.max_countries_transferred, "12");
  EXPECT_STREQ(s.days_max_turns_missed, "13");
  EXPECT_STREQ(s.days_delete_forgotten, "15");
  EXPECT_STREQ(s.points_3_players, "17");
  EXPECT_STREQ(s.points_6_players, "20");
  EXPECT_STREQ(s.one_survivor_alive, "21");
  EXPECT_STREQ(s.points_eliminated, "28");
  EXPECT_STREQ(s.promotion_step, "29");
  EXPECT_STREQ(s.days_play_partner_turns, "31");
  EXPECT_STREQ(s.points_surrendering, "34");
}

TEST(GameSettings, ShortLinesMissingLinesAndShifts) {
  // 20 lines: fields from line 21 on stay empty.
  GameSettings s = import(numbered(20), 0).settings;
  EXPECT_STREQ(s.points_6_players, "20");
  EXPECT_STREQ(s.one_survivor_alive, "");
  EXPECT_STREQ(s.points_surrendering, "");

  // A line holding one digit keeps its line end in the value; an empty line
  // gives the line end alone; the last line without one gives the digit.
  s = import("1\r\n2\r\n7\r\n4 \r\n\r\n6\r\n9", 0).settings;
  EXPECT_STREQ(s.max_games, "7\n");
  EXPECT_STREQ(s.max_games_per_player, "4 ");
  EXPECT_STREQ(s.max_game_minutes, "\n");
  EXPECT_STREQ(s.min_hours_between_turns, "6\n");
  EXPECT_STREQ(s.days_delete_completed, "9");

  // A 90-character line 3 is read as lines 3 and 4.
  std::string shifted = "1\r\n2\r\n120" + std::string(79, 'x') + "ABCDEFGH\r\n" + numbered(31);
  s = import(shifted, 0).settings;
  EXPECT_STREQ(s.max_games, "120");
  EXPECT_STREQ(s.max_games_per_player, "AB");
  EXPECT_STREQ(s.max_game_minutes, "011");  // the file's line 4
}

TEST(GameSettings, MissingFileAnswersZero) {
  FakeRun f;
  save_location(*f.run);
  enter_location(*f.run, "C:\\KDV\\KDV");
  EXPECT_EQ(import_game_settings(*f.run), 0);
  EXPECT_STREQ(f.run->settings.promotion_step, "");
}

TEST(Freshness, WindowOf2700SecondsAndTheStamp) {
  struct Case {
    Seconds age;
    int fresh;
  } cases[] = {{0, 1}, {2700, 1}, {2701, 0}, {-500, 1}, {100000, 0}};
  for (const Case& c : cases) {
    FakeRun f;
    f.host.clock = 3600 * 7 + 60 * 8 + 9;  // the fake renders 07:08:09
    f.host.add_file("/c/KDV/winners.kdv", "", f.host.clock - c.age);
    save_location(*f.run);
    enter_location(*f.run, "C:\\KDV\\KDV");
    EXPECT_EQ(is_fresh(*f.run, "WINNERS.KDV"), c.fresh) << c.age;
    std::string ansi = f.run->frame.ansi_updated;
    std::string plain = f.run->frame.plain_updated;
    EXPECT_EQ(ansi.size(), ansi_frame[frame_updated_line].size());
    EXPECT_EQ(plain.size(), plain_frame[frame_updated_line].size());
    if (c.fresh) {
      EXPECT_EQ(ansi.substr(36, 26), "Mon Jan 05 07:08:09 2026  ");
      EXPECT_EQ(plain.substr(30, 24), "Mon Jan 05 07:08:09 2026");
    } else {
      EXPECT_EQ(ansi, ansi_frame[frame_updated_line]);
      EXPECT_EQ(plain, plain_frame[frame_updated_line]);
    }
  }
}

TEST(Freshness, UnreadableTimeIsNotFresh) {
  FakeRun f;
  save_location(*f.run);
  EXPECT_EQ(is_fresh(*f.run, "nothing.here"), 0);
}

}  // namespace
}  // namespace zentu
