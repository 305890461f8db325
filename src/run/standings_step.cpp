// Writing the standings bulletins.
#include <utility>

#include "bulletins/rank_titles.hpp"
#include "bulletins/standings.hpp"
#include "bulletins/standings_json.hpp"
#include "config/standings_file.hpp"
#include "run/bulletin_file.hpp"
#include "run/source_file.hpp"
#include "run/steps.hpp"
#include "run/web_files.hpp"

namespace zentu {

Stop write_standings(Host& host, Location& location, const char* game_path,
                     const InterfaceConfig& config, const char* promotion_step, UpdatedStamp& stamp,
                     const StandingsJob& job, OutputReport (&reports)[output_count],
                     WebOutputs& web) {
  const char* const standings_name = job.source;
  const BulletinKind kind = job.kind;
  const char* const plain_path = output_path(config, job.plain);
  const char* const ansi_path = output_path(config, job.ansi);
  OutputReport& plain_report = reports[static_cast<int>(job.plain)];
  OutputReport& ansi_report = reports[static_cast<int>(job.ansi)];
  WebPair web_pair(host, web, job.kind == kind_ranks ? 1 : 2);
  // A switched-off output is named so whatever its source is.
  auto source_state = [&](OutputReport::What what, Seconds age) {
    plain_report.what = is_disabled_path(plain_path) ? OutputReport::switched_off : what;
    ansi_report.what = is_disabled_path(ansi_path) ? OutputReport::switched_off : what;
    plain_report.age = age;
    ansi_report.age = age;
    web_pair.not_written(what, age);
  };
  SourceReport found;
  if (!resolve_source_step(host, location, game_path, standings_name, ResolveMode::run, found))
    return Stop::bad_path;
  SourceFile source(host);
  if (!found.found) source.error = found.error;
  if (!found.found || !source.open_at(found.place)) {
    source_state(OutputReport::source_missing, 0);
    // One that is there but cannot be opened keeps the host's reason.
    if (source.error.kind != HostError::missing)
      for (OutputReport* report : {&plain_report, &ansi_report}) {
        report->error = source.error;
        report->place = source.place();
      }
    return Stop::none;
  }
  const Freshness freshness = is_fresh(host, source.place());
  if (!freshness.fresh) {
    source_state(OutputReport::not_fresh, freshness.age);
    return Stop::none;
  }
  stamp_updated(host, freshness, stamp);
  const FrameValues values = frame_values(config, stamp);

  BulletinPair out(host);
  if (Stop stop =
          start_bulletin(out.plain, location, plain_path, plain_frame_version, kind, values);
      stop != Stop::none) {
    report_bulletin(out.plain, plain_path, stop, false, plain_report);
    return stop;
  }
  if (Stop stop = start_bulletin(out.ansi, location, ansi_path, ansi_frame_version, kind, values);
      stop != Stop::none) {
    // The plain bulletin is dropped unwritten: the run stopped at this one.
    report_bulletin(out.ansi, ansi_path, stop, false, ansi_report);
    return stop;
  }
  web_pair.open(values, stamp);
  write_header(web_pair.ansi(), ansi_frame_version, kind, values);

  const std::int16_t step = decimal_value(promotion_step);
  PositionDigits digits;  // the row's position, counted up from the last one
  char title[rank_title_width + 2];
  int title_level = -1 - 32768;  // no title made yet
  // Once every bulletin of the listing has failed (a full disk) or none is
  // written, nothing more can come of the standings file.
  auto live = [&] { return out.ansi.is_live() || out.plain.is_live() || web_pair.is_live(); };
  ListingEnd listed;
  if (live())
    listed =
        list_standings(source.reader, [&](const StandingsRecord& record, std::uint32_t position) {
          const std::int16_t points = decimal_value(record.points);
          const std::int16_t level = promotion_level(points, step);
          // Neighbouring players mostly share a rank: the title is made anew only
          // when the level changes.
          if (level != title_level) {
            rank_title(level, title);
            title_level = level;
          }
          const std::string_view t(title, rank_title_width);
          set_position(digits, position);
          write_ansi_row(out.ansi.writer(), t, record.name_text(), record.points_text(), digits);
          write_plain_row(out.plain.writer(), t, record.name_text(), record.points_text(), digits);
          if (web_pair.is_live()) {
            web_pair.row(t, record.name_text(), record.points_text(), digits);
            write_listing_row(web_pair.document(), position == 1, position, record.name_text(),
                              record.points_text(), points, t);
          }
          return live();
        });
  finish_bulletin(out.ansi, ansi_frame_version, values);
  finish_bulletin(out.plain, plain_frame_version, values);
  write_footer(web_pair.ansi(), ansi_frame_version, values);
  write_listing_end(web_pair.document());
  web_pair.finish();
  const bool ansi_done = commit_bulletin(out.ansi);
  const bool plain_done = commit_bulletin(out.plain);
  report_bulletin(out.ansi, ansi_path, Stop::none, ansi_done, ansi_report);
  report_bulletin(out.plain, plain_path, Stop::none, plain_done, plain_report);
  for (OutputReport* report : {&plain_report, &ansi_report}) {
    report->cut = listed.cut;
    report->cut_record = listed.record;
  }
  web_pair.commit();
  return Stop::none;
}

}  // namespace zentu
