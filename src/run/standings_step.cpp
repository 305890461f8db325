// Writing the standings bulletins.
#include <optional>
#include <utility>

#include "bulletins/rank_titles.hpp"
#include "bulletins/standings.hpp"
#include "bulletins/standings_json.hpp"
#include "config/standings_file.hpp"
#include "run/bulletin_file.hpp"
#include "run/host_file.hpp"
#include "run/source_file.hpp"
#include "run/steps.hpp"
#include "run/web_files.hpp"

namespace zentu {
namespace {

// The rows of a listing's web files, each file's made by a task of its own
// from the standings file (read by offset, as the bulletins' rows are then)
// while the run makes the bulletins' rows: the web files cost the run
// little more time than its bulletins.
struct WebRows {
  Host* host;
  FileHandle source;
  std::int16_t step;
  WebPair* pair;
  ListingEnd page_end;
  ListingEnd document_end;
};

void page_rows(void* context) {
  WebRows& w = *static_cast<WebRows*>(context);
  HostFileAt bytes(*w.host, w.source);
  TextReader in;
  in.attach(bytes);
  RowTitles titles(w.step);
  PositionDigits digits;
  w.page_end = list_standings(in, [&](const StandingsRecord& record, std::uint32_t position) {
    set_position(digits, position);
    w.pair->row(titles.of(decimal_value(record.points)), record.name_text(), record.points_text(),
                digits);
    return w.pair->page_live();
  });
}

void document_rows(void* context) {
  WebRows& w = *static_cast<WebRows*>(context);
  // The document is the shorter file: its task has the time to drop the
  // old files of both.
  w.pair->drop_old_document();
  w.pair->drop_old_page();
  HostFileAt bytes(*w.host, w.source);
  TextReader in;
  in.attach(bytes);
  RowTitles titles(w.step);
  w.document_end = list_standings(in, [&](const StandingsRecord& record, std::uint32_t position) {
    const std::int16_t points = decimal_value(record.points);
    write_listing_row(w.pair->document(), position == 1, position, record.name_text(),
                      record.points_text(), points, titles.of(points));
    return w.pair->document_live();
  });
}

// The tasks of a listing's web files, each started when its file is open
// and waited for before anything else of the files is done (at the latest
// when the step ends).
class WebTasks {
 public:
  WebTasks(Host& host, WebRows& rows) : host_(host) {
    if (rows.pair->page_live()) {
      host_.start_task(0, page_rows, &rows);
      started_ = true;
    }
    if (rows.pair->document_live()) {
      host_.start_task(1, document_rows, &rows);
      started_ = true;
    }
  }
  ~WebTasks() { wait(); }
  WebTasks(const WebTasks&) = delete;
  WebTasks& operator=(const WebTasks&) = delete;
  bool started() const { return started_; }
  void wait() {
    if (!started_) return;
    host_.wait_task(0);
    host_.wait_task(1);
  }

 private:
  Host& host_;
  bool started_ = false;
};

}  // namespace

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
  web_pair.hold_old_files();
  WebRows web_rows{&host, source.file(), step, &web_pair, {}, {}};
  WebTasks tasks(host, web_rows);
  // While tasks read the file by offset, so do the bulletins' rows: a
  // host's own position in the file is then no one's.
  std::optional<HostFileAt> own_bytes;
  TextReader own_reader;
  TextReader* in = &source.reader;
  if (tasks.started()) {
    own_reader.attach(own_bytes.emplace(host, source.file()));
    in = &own_reader;
  }
  PositionDigits digits;  // the row's position, counted up from the last one
  RowTitles titles(step);
  // Once both bulletins have failed (a full disk) or neither is written,
  // nothing more of the standings file is theirs.
  auto live = [&] { return out.ansi.is_live() || out.plain.is_live(); };
  ListingEnd listed;
  if (live())
    listed = list_standings(*in, [&](const StandingsRecord& record, std::uint32_t position) {
      const std::string_view t = titles.of(decimal_value(record.points));
      set_position(digits, position);
      write_ansi_row(out.ansi.writer(), t, record.name_text(), record.points_text(), digits);
      write_plain_row(out.plain.writer(), t, record.name_text(), record.points_text(), digits);
      return live();
    });
  finish_bulletin(out.ansi, ansi_frame_version, values);
  finish_bulletin(out.plain, plain_frame_version, values);
  tasks.wait();
  // Where the listing was cut is told by whichever read it that far.
  for (const ListingEnd& end : {web_rows.page_end, web_rows.document_end})
    if (listed.cut == ListingCut::none) listed = end;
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
