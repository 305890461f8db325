// Filling and writing the information bulletin.
#include "bulletins/information.hpp"

#include <cstdint>
#include <cstring>

#include "bulletins/template_line.hpp"
#include "text/text_fields.hpp"

namespace zentu {

// Without a capture the lambda needs no settings object when the table is built; the field is read
// only when a fill runs.
#define ZENTU_SETTING(field) [](const GameSettings& s) -> const char* { return s.field; }

const InformationFill information_fills[23] = {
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

void fill_information(const InformationVersion& v, const GameSettings& settings,
                      InformationLines& out) {
  // Fresh template copies come first, as the fills write into them; this also clears values left
  // from an earlier call.
  for (int i = 0; i < information_line_count; ++i) copy_template_line(out.lines[i], v.lines[i]);
  for (const InformationFill& f : information_fills)
    replace_span(out.lines[f.line - 1], f.value(settings), f.*v.column, f.width);
}

// Expects lines that fill_information has already filled, and puts them out in template order.
void write_information_body(TextWriter& out, const InformationLines& lines) {
  for (const char* line : lines.lines) out.put(line);
}

}  // namespace zentu
