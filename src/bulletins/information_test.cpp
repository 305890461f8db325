#include "bulletins/information.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bulletins/information_templates.hpp"
#include "run/fake_run.hpp"

namespace zentu {
namespace {

void fill_all(GameSettings& s, const char* two, const char* three) {
  char* twos[] = {s.max_games_per_player, s.min_hours_between_turns, s.days_delete_completed,
                  s.max_countries_transferred, s.days_max_turns_missed,
                  s.days_delete_forgotten, s.points_3_players, s.points_4_players,
                  s.points_5_players, s.points_6_players, s.one_survivor_alive,
                  s.one_survivor_dead, s.two_survivors_winner, s.two_survivors_other,
                  s.points_eliminating, s.team_eliminator_points, s.team_partner_points,
                  s.points_eliminated, s.promotion_step, s.days_play_partner_turns,
                  s.points_surrendering};
  for (char* f : twos) std::strcpy(f, two);
  std::strcpy(s.max_games, three);
  std::strcpy(s.max_game_minutes, three);
}

TEST(Information, EmptySettingsLeaveTheStoredLines) {
  FakeRun f;
  fill_information_ansi(*f.run);
  fill_information_plain(*f.run);
  for (int i = 0; i < information_line_count; ++i) {
    EXPECT_EQ(f.run->information.ansi[i], ansi_information_body[i]);
    EXPECT_EQ(f.run->information.plain[i], plain_information_body[i]);
  }
}

TEST(Information, FullWidthValuesKeepEveryLength) {
  FakeRun f;
  fill_all(f.run->settings, "42", "120");
  fill_information_ansi(*f.run);
  fill_information_plain(*f.run);
  for (int i = 0; i < information_line_count; ++i) {
    EXPECT_EQ(std::strlen(f.run->information.ansi[i]), ansi_information_body[i].size());
    EXPECT_EQ(std::strlen(f.run->information.plain[i]), 76u);
  }
  const std::string plain13 = f.run->information.plain[12];
  EXPECT_EQ(plain13.substr(33, 4), "120 ");
  const std::string plain9 = f.run->information.plain[8];
  EXPECT_EQ(plain9.substr(26, 4), "-42 ");
  EXPECT_EQ(plain9.substr(59, 2), "42");
  const std::string ansi3 = f.run->information.ansi[2];
  EXPECT_EQ(ansi3.substr(66, 2), "42");
}

TEST(Information, ShortValuesShiftTheRestOfTheLine) {
  FakeRun f;
  std::strcpy(f.run->settings.max_games, "7\n");
  std::strcpy(f.run->settings.points_3_players, "5");
  fill_information_plain(*f.run);
  std::string line13 = f.run->information.plain[12];
  EXPECT_EQ(line13.size(), 75u);
  EXPECT_EQ(line13.substr(33, 3), "7\n ");
  std::string line2 = f.run->information.plain[1];
  EXPECT_EQ(line2, std::string(plain_information_body[1]).erase(20, 2).insert(20, "5"));
}

TEST(Information, WritesEachVersionUnlessSwitchedOff) {
  FakeRun f;
  f.host.add_dir("/c/BULL");
  f.host.add_file("/c/BULL/INFO.ANS", "old");
  save_location(*f.run);
  std::strcpy(f.run->config.info_ansi_path, "NO");
  std::strcpy(f.run->config.info_plain_path, "C:\\BULL\\INFO.TXT");
  write_information_ansi(*f.run);
  write_information_plain(*f.run);
  EXPECT_EQ(f.host.file("/c/BULL/INFO.ANS"), "old");
  const std::string& plain = f.host.file("/c/BULL/INFO.TXT");
  // Header of seven lines, 17 body lines, footer of five: 29 lines of 77.
  EXPECT_EQ(plain.size(), 29u * 77u);
  std::string body(plain_information_body[0]);
  body.insert(body.size() - 1, "\r");
  EXPECT_EQ(plain.substr(7 * 77, 77), body);
}

}  // namespace
}  // namespace zentu
