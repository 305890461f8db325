// Writing the standings bulletins.
#include "bulletins/rank_titles.hpp"
#include "bulletins/standings.hpp"
#include "config/standings_file.hpp"
#include "run/bulletin_file.hpp"
#include "run/source_file.hpp"
#include "run/steps.hpp"

namespace zentu {

Stop write_standings(Host& host, Location& location, const char* game_path,
                     const InterfaceConfig& config, const char* promotion_step,
                     UpdatedStamp& stamp, const char* standings_name, const char* ansi_path,
                     const char* plain_path, BulletinKind kind) {
  if (!enter_location(host, location, game_path)) return Stop::bad_path;
  SourceFile source(host);
  if (!source.open(standings_name)) return Stop::none;
  const Freshness freshness = is_fresh(host, source.place());
  if (!freshness.fresh) return Stop::none;
  stamp_updated(host, freshness, stamp);
  const FrameValues values = frame_values(config, stamp);

  BulletinPair out(host);
  if (Stop stop = start_bulletin(out.plain, location, plain_path, plain_frame_version, kind,
                                 values);
      stop != Stop::none)
    return stop;
  if (Stop stop = start_bulletin(out.ansi, location, ansi_path, ansi_frame_version, kind, values);
      stop != Stop::none)
    return stop;

  const std::int16_t step = decimal_value(promotion_step);
  std::uint32_t position = 1;
  char title[rank_title_width + 2];
  int title_level = -1 - 32768;  // no title made yet
  StandingsRecord record;
  // Once every bulletin of the listing has failed (a full disk) or none is
  // written, nothing more can come of the standings file.
  while ((out.ansi.is_live() || out.plain.is_live()) &&
         read_standings_record(source.reader, record)) {
    const std::int16_t level = promotion_level(decimal_value(record.points), step);
    // Neighbouring players mostly share a rank: the title is made anew only
    // when the level changes.
    if (level != title_level) {
      rank_title(level, title);
      title_level = level;
    }
    const std::string_view t(title, rank_title_width);
    write_ansi_row(out.ansi.writer(), t, record.name_text(), record.points_text(), position);
    write_plain_row(out.plain.writer(), t, record.name_text(), record.points_text(), position);
    ++position;
  }
  finish_bulletin(out.ansi, ansi_frame_version, values);
  finish_bulletin(out.plain, plain_frame_version, values);
  return Stop::none;
}

}  // namespace zentu
