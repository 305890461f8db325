// Filling and writing the information bulletin.
#include "bulletins/information.hpp"

#include <cstdint>
#include <cstring>

#include "bulletins/frame.hpp"
#include "bulletins/information_templates.hpp"
#include "bulletins/template_line.hpp"
#include "config/interface_config.hpp"
#include "run/run_state.hpp"
#include "text/text_fields.hpp"

namespace zentu {
namespace {

// One value place: which setting, which body line (from 1), the column in
// each version and the width.
struct Fill {
  const char* (*value)(const GameSettings&);
  int line;
  std::uint16_t ansi_column;
  std::uint16_t plain_column;
  std::uint16_t width;
};

#define ZENTU_SETTING(field) [](const GameSettings& s) -> const char* { return s.field; }

// In fill order, which is the order of the settings.
const Fill fills[] = {
    {ZENTU_SETTING(max_games), 13, 44, 33, 3},
    {ZENTU_SETTING(max_games_per_player), 16, 48, 33, 2},
    {ZENTU_SETTING(max_game_minutes), 14, 48, 33, 3},
    {ZENTU_SETTING(min_hours_between_turns), 15, 48, 33, 2},
    {ZENTU_SETTING(days_delete_completed), 15, 99, 68, 2},
    {ZENTU_SETTING(max_countries_transferred), 17, 48, 33, 2},
    {ZENTU_SETTING(days_max_turns_missed), 17, 94, 68, 2},
    {ZENTU_SETTING(days_delete_forgotten), 14, 99, 68, 2},
    {ZENTU_SETTING(points_3_players), 2, 32, 20, 2},
    {ZENTU_SETTING(points_4_players), 3, 32, 20, 2},
    {ZENTU_SETTING(points_5_players), 4, 32, 20, 2},
    {ZENTU_SETTING(points_6_players), 5, 32, 20, 2},
    {ZENTU_SETTING(one_survivor_alive), 3, 66, 55, 2},
    {ZENTU_SETTING(one_survivor_dead), 4, 66, 55, 2},
    {ZENTU_SETTING(two_survivors_winner), 6, 30, 55, 2},
    {ZENTU_SETTING(two_survivors_other), 7, 49, 55, 2},
    {ZENTU_SETTING(points_eliminating), 8, 42, 27, 2},
    {ZENTU_SETTING(team_eliminator_points), 9, 77, 59, 2},
    {ZENTU_SETTING(team_partner_points), 10, 73, 59, 2},
    {ZENTU_SETTING(points_eliminated), 9, 42, 27, 2},
    {ZENTU_SETTING(promotion_step), 11, 39, 27, 2},
    {ZENTU_SETTING(days_play_partner_turns), 16, 99, 68, 2},
    {ZENTU_SETTING(points_surrendering), 10, 38, 27, 2},
};

#undef ZENTU_SETTING


}  // namespace

InformationBody::InformationBody() {
  for (int i = 0; i < information_line_count; ++i) {
    copy_template_line(ansi[i], ansi_information_body[i]);
    copy_template_line(plain[i], plain_information_body[i]);
  }
}

void fill_information_ansi(RunState& run) {
  for (const Fill& f : fills)
    replace_span(run.information.ansi[f.line - 1], f.value(run.settings), f.ansi_column,
                 f.width);
}

void fill_information_plain(RunState& run) {
  for (const Fill& f : fills)
    replace_span(run.information.plain[f.line - 1], f.value(run.settings), f.plain_column,
                 f.width);
}

void write_information_ansi(RunState& run) {
  const char* path = run.config.info_ansi_path;
  if (is_disabled_path(path)) return;
  write_ansi_header(run, path, kind_information);
  for (const char* line : run.information.ansi) run.frame.ansi.put(line);
  write_ansi_footer(run);
}

void write_information_plain(RunState& run) {
  const char* path = run.config.info_plain_path;
  if (is_disabled_path(path)) return;
  write_plain_header(run, path, kind_information);
  for (const char* line : run.information.plain) run.frame.plain.put(line);
  write_plain_footer(run);
}

}  // namespace zentu
