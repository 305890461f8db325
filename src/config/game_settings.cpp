// Importing the game's settings from "kdv.cfg".
#include "config/game_settings.hpp"

#include <cstdint>

#include "config/freshness.hpp"
#include "run/run_state.hpp"
#include "text/text_fields.hpp"

namespace zentu {

void read_game_settings(GameSettings& s, TextReader& in) {
  struct Place {
    int line;
    char* field;
    std::uint16_t width;
  };
  const Place map[] = {
      {3, s.max_games, 3},
      {4, s.max_games_per_player, 2},
      {5, s.max_game_minutes, 3},
      {6, s.min_hours_between_turns, 2},
      {7, s.days_delete_completed, 2},
      {12, s.max_countries_transferred, 2},
      {13, s.days_max_turns_missed, 2},
      {15, s.days_delete_forgotten, 2},
      {17, s.points_3_players, 2},
      {18, s.points_4_players, 2},
      {19, s.points_5_players, 2},
      {20, s.points_6_players, 2},
      {21, s.one_survivor_alive, 2},
      {22, s.one_survivor_dead, 2},
      {23, s.two_survivors_winner, 2},
      {24, s.two_survivors_other, 2},
      {25, s.points_eliminating, 2},
      {26, s.team_eliminator_points, 2},
      {27, s.team_partner_points, 2},
      {28, s.points_eliminated, 2},
      {29, s.promotion_step, 2},
      {31, s.days_play_partner_turns, 2},
      {34, s.points_surrendering, 2},
  };
  char line[83];
  std::size_t next = 0;
  for (int read = 1; read <= 34; ++read) {
    bool got = in.read_line(line, sizeof line);
    if (next < sizeof map / sizeof map[0] && map[next].line == read) {
      if (got) copy_span(line, map[next].field, 0, map[next].width);
      ++next;
    }
  }
}

int import_game_settings(RunState& run) {
  FileHandle file = run.host.open_read("kdv.cfg");
  if (file == no_file) return 0;
  run.reader.attach(run.host, file);
  read_game_settings(run.settings, run.reader);
  run.reader.close();
  return is_fresh(run, "kdv.cfg");
}

}  // namespace zentu
