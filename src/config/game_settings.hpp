// The game's settings, copied as they stand from fixed lines of "kdv.cfg".
#pragma once

namespace zentu {

struct RunState;
class TextReader;

struct GameSettings {
  char max_games[3 + 1] = {};
  char max_games_per_player[2 + 1] = {};
  char max_game_minutes[3 + 1] = {};
  char min_hours_between_turns[2 + 1] = {};
  char days_delete_completed[2 + 1] = {};
  char max_countries_transferred[2 + 1] = {};
  char days_max_turns_missed[2 + 1] = {};
  char days_delete_forgotten[2 + 1] = {};
  char points_3_players[2 + 1] = {};
  char points_4_players[2 + 1] = {};
  char points_5_players[2 + 1] = {};
  char points_6_players[2 + 1] = {};
  char one_survivor_alive[2 + 1] = {};
  char one_survivor_dead[2 + 1] = {};
  char two_survivors_winner[2 + 1] = {};
  char two_survivors_other[2 + 1] = {};
  char points_eliminating[2 + 1] = {};
  char team_eliminator_points[2 + 1] = {};
  char team_partner_points[2 + 1] = {};
  char points_eliminated[2 + 1] = {};
  char promotion_step[2 + 1] = {};
  char days_play_partner_turns[2 + 1] = {};
  char points_surrendering[2 + 1] = {};
};

// Fills the settings from an opened "kdv.cfg" (which it does not close).
void read_game_settings(GameSettings& settings, TextReader& in);
// Reads "kdv.cfg" from the current directory; 1 when it was read and is
// fresh (the Updated lines are then stamped), else 0.
int import_game_settings(RunState& run);

}  // namespace zentu
