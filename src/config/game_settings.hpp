// The game's settings, copied as they stand from fixed lines of "kdv.cfg".
#pragma once

#include "text/dos_text_reader.hpp"
#include "text/field_limits.hpp"

namespace zentu {

struct GameSettings {
  FieldText<wide_setting_chars> max_games = {};
  FieldText<setting_chars> max_games_per_player = {};
  FieldText<wide_setting_chars> max_game_minutes = {};
  FieldText<setting_chars> min_hours_between_turns = {};
  FieldText<setting_chars> days_delete_completed = {};
  FieldText<setting_chars> max_countries_transferred = {};
  FieldText<setting_chars> days_max_turns_missed = {};
  FieldText<setting_chars> days_delete_forgotten = {};
  FieldText<setting_chars> points_3_players = {};
  FieldText<setting_chars> points_4_players = {};
  FieldText<setting_chars> points_5_players = {};
  FieldText<setting_chars> points_6_players = {};
  FieldText<setting_chars> one_survivor_alive = {};
  FieldText<setting_chars> one_survivor_dead = {};
  FieldText<setting_chars> two_survivors_winner = {};
  FieldText<setting_chars> two_survivors_other = {};
  FieldText<setting_chars> points_eliminating = {};
  FieldText<setting_chars> team_eliminator_points = {};
  FieldText<setting_chars> team_partner_points = {};
  FieldText<setting_chars> points_eliminated = {};
  FieldText<setting_chars> promotion_step = {};
  FieldText<setting_chars> days_play_partner_turns = {};
  FieldText<setting_chars> points_surrendering = {};
};

// The settings, each copied as it stands from the start of its line of
// "kdv.cfg"; a line the file does not have leaves its setting empty.
GameSettings read_game_settings(TextReader& in);

}  // namespace zentu
