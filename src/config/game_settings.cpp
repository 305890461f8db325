// Importing the game's settings from "kdv.cfg".
#include "config/game_settings.hpp"

#include <cstdint>
#include <cstring>

#include "text/text_fields.hpp"

namespace zentu {
namespace {

// A value is the start of its line up to the line end (never the line end
// itself), padded with blanks to its field's width, so that an information
// row keeps its columns whether the line is short, holds only its line end,
// or is the file's last without one.
void take_value(const char* line, char* field, std::size_t width) {
  copy_span(line, field, 0, static_cast<std::uint16_t>(width));
  field[std::strcspn(field, "\n")] = '\0';
  pad_right(field, ' ', static_cast<int>(width));
}

}  // namespace

GameSettings read_game_settings(TextReader& in) {
  GameSettings s;
  struct LinePlace {
    int line;
    char* field;
    std::size_t width;
  };
  const LinePlace map[] = {
      {3, s.max_games, wide_setting_chars},
      {4, s.max_games_per_player, setting_chars},
      {5, s.max_game_minutes, wide_setting_chars},
      {6, s.min_hours_between_turns, setting_chars},
      {7, s.days_delete_completed, setting_chars},
      {12, s.max_countries_transferred, setting_chars},
      {13, s.days_max_turns_missed, setting_chars},
      {15, s.days_delete_forgotten, setting_chars},
      {17, s.points_3_players, setting_chars},
      {18, s.points_4_players, setting_chars},
      {19, s.points_5_players, setting_chars},
      {20, s.points_6_players, setting_chars},
      {21, s.one_survivor_alive, setting_chars},
      {22, s.one_survivor_dead, setting_chars},
      {23, s.two_survivors_winner, setting_chars},
      {24, s.two_survivors_other, setting_chars},
      {25, s.points_eliminating, setting_chars},
      {26, s.team_eliminator_points, setting_chars},
      {27, s.team_partner_points, setting_chars},
      {28, s.points_eliminated, setting_chars},
      {29, s.promotion_step, setting_chars},
      {31, s.days_play_partner_turns, setting_chars},
      {34, s.points_surrendering, setting_chars},
  };
  char line[settings_read];
  std::size_t next = 0;
  for (int read = 1; read <= settings_lines_read; ++read) {
    bool got = in.read_line(line, sizeof line);
    if (next < sizeof map / sizeof map[0] && map[next].line == read) {
      if (got) take_value(line, map[next].field, map[next].width);
      ++next;
    }
  }
  return s;
}

}  // namespace zentu
