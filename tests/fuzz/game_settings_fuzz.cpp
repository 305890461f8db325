// Fuzz target: importing "kdv.cfg", with the whole input as the file, and
// the information bulletins filled and written from what it gave.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "bulletins/information.hpp"
#include "config/game_settings.hpp"
#include "dos_text_model.hpp"
#include "fuzz_check.hpp"
#include "run/fake_run.hpp"
#include "run/steps.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

// The line each setting comes from and its width, in line order.
struct Place {
  // Counted from 1 in reads of the file, not in line ends: a line too long for one read counts
  // more than once.
  int line;
  std::size_t width;
};
// Must rise by line, since check_settings walks it with one index that never goes back, and must
// keep the order of the got table there, which shares that index.
constexpr Place places[23] = {{3, 3},  {4, 2},  {5, 3},  {6, 2},  {7, 2},  {12, 2},
                              {13, 2}, {15, 2}, {17, 2}, {18, 2}, {19, 2}, {20, 2},
                              {21, 2}, {22, 2}, {23, 2}, {24, 2}, {25, 2}, {26, 2},
                              {27, 2}, {28, 2}, {29, 2}, {31, 2}, {34, 2}};

// Every setting against the first characters of the line it comes from.
void check_settings(const GameSettings& s, const std::string& bytes) {
  // field_text aborts on a field with no terminator, so building this table already checks each
  // field for overrun.
  const std::string got[23] = {
      field_text(s.max_games, "max_games"),
      field_text(s.max_games_per_player, "max_games_per_player"),
      field_text(s.max_game_minutes, "max_game_minutes"),
      field_text(s.min_hours_between_turns, "min_hours_between_turns"),
      field_text(s.days_delete_completed, "days_delete_completed"),
      field_text(s.max_countries_transferred, "max_countries_transferred"),
      field_text(s.days_max_turns_missed, "days_max_turns_missed"),
      field_text(s.days_delete_forgotten, "days_delete_forgotten"),
      field_text(s.points_3_players, "points_3_players"),
      field_text(s.points_4_players, "points_4_players"),
      field_text(s.points_5_players, "points_5_players"),
      field_text(s.points_6_players, "points_6_players"),
      field_text(s.one_survivor_alive, "one_survivor_alive"),
      field_text(s.one_survivor_dead, "one_survivor_dead"),
      field_text(s.two_survivors_winner, "two_survivors_winner"),
      field_text(s.two_survivors_other, "two_survivors_other"),
      field_text(s.points_eliminating, "points_eliminating"),
      field_text(s.team_eliminator_points, "team_eliminator_points"),
      field_text(s.team_partner_points, "team_partner_points"),
      field_text(s.points_eliminated, "points_eliminated"),
      field_text(s.promotion_step, "promotion_step"),
      field_text(s.days_play_partner_turns, "days_play_partner_turns"),
      field_text(s.points_surrendering, "points_surrendering"),
  };
  DosTextModel in(bytes);
  std::string line;
  std::size_t next = 0;
  for (int read = 1; read <= 34; ++read) {
    // Every line is read, with or without a setting on it, to keep the count. A read takes at most
    // 82 characters, so a line of 100 uses up two reads and the lines after it are numbered one
    // higher.
    const bool delivered = in.read(83, line);
    if (next < 23 && places[next].line == read) {
      // Up to the line end, never the line end itself, padded with blanks
      // to the field's width; a line that is not there gives nothing.
      std::string want;
      // For a width of 3, "5" gives "5" and two blanks, "1234" gives "123", and an empty line
      // gives three blanks; only a read that delivers nothing leaves want empty.
      if (delivered) {
        want = cut(c_text(line), places[next].width);
        want = want.substr(0, want.find('\n'));
        want.resize(places[next].width, ' ');
      }
      check_equal(got[next], want, "a setting from its kdv.cfg line");
      ++next;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto f = std::make_unique<FakeRun>();
  FakeHost& host = f->host;
  InterfaceConfig config;
  // Drive 4 is D:, the drive of both bulletin paths below. The plain path spells the directory in
  // lower case, yet its file must turn up under /d/BULL.
  host.map(4, "/d");
  host.add_dir("/d/BULL");
  host.add_file("/c/KDV/kdv.cfg", bytes, host.clock);
  std::strcpy(config.system_name, "A board name of forty-nine characters, all taken");
  std::strcpy(config.sysop_name, "A sysop name of 29 characters");
  std::strcpy(config.info_ansi_path, "D:\\BULL\\INFO.ANS");
  std::strcpy(config.info_plain_path, "d:\\bull\\info.txt");
  std::strcpy(config.bulletin_start_text, "start\n");
  std::strcpy(config.bulletin_end_text, "end\n");

  Location& location = f->location;
  check(save_location(host, location), "the location is saved");
  check(enter_location(host, location, "C:\\KDV\\KDV.EXE"), "the game's directory is entered");
  GameSettings settings;
  const Freshness fresh = import_game_settings(host, location, "C:\\KDV\\KDV.EXE", settings);
  check(fresh.fresh, "a fresh kdv.cfg is imported");
  check(host.open_files() == 0, "kdv.cfg is closed");
  check_settings(settings, bytes);
  auto ansi = std::make_unique<InformationLines>();
  auto plain = std::make_unique<InformationLines>();
  // These lines are filled for the length checks alone; the writers further down get the settings,
  // not these lines.
  fill_information_ansi(settings, *ansi);
  fill_information_plain(settings, *plain);
  // strnlen returns its limit when it meets no zero byte, so a result below the limit shows that
  // the line ends inside its own size.
  for (const char* line : ansi->lines)
    check(strnlen(line, information_line_size) < information_line_size, "ANSI body line");
  for (const char* line : plain->lines) check(strnlen(line, 80) < 80, "plain body line");
  UpdatedStamp stamp;
  // One stamp, made from the import's result before either write, goes to both writers.
  stamp_updated(host, fresh, stamp);
  OutputReport report;
  // The plain bulletin is written only when the ANSI one returns Stop::none.
  check(write_information_ansi(host, location, config, settings, stamp, report) == Stop::none &&
            write_information_plain(host, location, config, settings, stamp, report) == Stop::none,
        "the information bulletins are written without ending the run");
  check(host.open_files() == 0, "both bulletins are closed");
  for (const char* name : {"/d/BULL/INFO.ANS", "/d/BULL/info.txt"}) {
    check(host.has_file(name), "the bulletin exists");
    const std::string& file = host.file(name);
    // The configured "\n" must come out as CR LF, hence 7 bytes for "start". This check has to
    // stay ahead of the next one: it proves the file holds at least 7 bytes, without which size()
    // - 5 could wrap round and make compare throw.
    check(file.compare(0, 7, "start\r\n") == 0, "the bulletin begins with the start text");
    check(file.compare(file.size() - 5, 5, "end\r\n") == 0, "the bulletin ends with the end text");
    check_dos_lines(file, "every bulletin line ends with CR LF");
  }
  return 0;
}
