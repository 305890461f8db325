// Writing the web files.
#include "run/web_files.hpp"

#include <cstring>

#include "bulletins/information.hpp"
#include "bulletins/standings_json.hpp"
#include "platform/host_path.hpp"

namespace zentu {

// An unset or empty variable leaves out untouched, so a freshly made WebSetting keeps its null
// value and WebOutputs::on() answers false. A value that is set but unusable still turns the web
// files on, and open() then fails each one with that text as its place.
void read_web_setting(Host& host, WebSetting& out) {
  const char* value = host.environment(web_setting);
  if (value == nullptr || value[0] == '\0') return;
  // The host's next answer may reuse the text's buffer. A value too long
  // for it names no directory: cut, it would name another one.
  const bool whole = copy_host_path(value, out.value_copy, sizeof out.value_copy);
  // Not fitting means the value has at least as many characters as the buffer has bytes, so size -
  // 1 of them can be copied without reading past its terminator. The cut text only serves the
  // reports.
  if (!whole) {
    std::memcpy(out.value_copy, value, sizeof out.value_copy - 1);
    out.value_copy[sizeof out.value_copy - 1] = '\0';
  }
  // The pointer leads into out itself, so out has to stay where it is for as long as value is
  // read.
  out.value = out.value_copy;
  // The order of the test matters: a cut path is never looked up, as it could name some other
  // directory.
  out.usable = whole && host.host_directory(out.value, out.dir);
}

WebPair::WebPair(Host& host, WebOutputs& web, int job)
    : host_(host), web_(web), job_(job), page_(host), document_(host) {}

void check_web_files(Host& host, const WebSetting& setting, WebCheck& out) {
  out.writable = host.may_write_directory(setting.dir);
  if (out.writable.failed()) return;
  for (int i = 0; i < web_file_count; ++i)
    // One that cannot be given its name is told by its place (unnamed).
    go_on_without(resolve_in_directory(host, setting.dir, web_file_name(i), ResolveMode::check,
                                       out.files[i]));
}

void WebPair::open(const FrameValues& values, const UpdatedStamp& stamp) {
  if (!web_.on()) return;
  const WebJob& job = web_jobs[job_];
  // Same numbering as web_file_name: job 1 (ranks) has its page in report 2 and its document in
  // report 3.
  OutputReport& page_report = web_.reports[2 * job_];
  OutputReport& document_report = web_.reports[2 * job_ + 1];
  const WebSetting& setting = *web_.setting;
  if (!setting.usable) {
    // Every file of a fresh source fails: DIR names no directory.
    for (OutputReport* r : {&page_report, &document_report}) {
      r->what = OutputReport::failed;
      r->error = {HostError::missing, 0};
      copy_host_path(setting.value, r->place.path, sizeof r->place.path);
    }
    return;
  }
  if (page_.open_in(setting.dir, job.page) == Stop::none) {
    // Text for the page goes from ansi_ through terminal_ into the page's writer, so the terminal
    // gets its writer before ansi_ is attached to it.
    terminal_.begin(page_.writer(), values.system_name, job.shows);
    ansi_.attach(terminal_);
  } else {
    // Told here because commit() reports only files that are open.
    report(page_, false, page_report);
  }
  if (document_.open_in(setting.dir, job.document) == Stop::none) {
    // The information document gets its kind, name and stamp in write_information_document
    // instead.
    if (job.bulletin != kind_information)
      write_listing_head(document_.writer(), {job.kind, values.system_name, stamp.iso});
  } else {
    report(document_, false, document_report);
  }
}

void WebPair::hold_old_files() {
  if (!host_.drops_cached()) return;
  // One that is not there, or cannot be read, has nothing to drop.
  if (page_.is_live()) old_page_ = host_.open_read(page_.place()).file;
  if (document_.is_live()) old_document_ = host_.open_read(document_.place()).file;
}

void WebPair::close_old_files() {
  for (FileHandle* old : {&old_page_, &old_document_}) {
    // Resetting to no_file lets commit() and then the destructor both call this without closing a
    // handle twice.
    if (*old != no_file) host_.close(*old);
    *old = no_file;
  }
}

void WebPair::row(std::string_view title, std::string_view name, std::string_view points,
                  const PositionDigits& position) {
  if (!page_.is_live()) return;
  // What the header left in ansi() reaches the page first.
  ansi_.flush();
  // put_row goes past ansi_, while the fallback is buffered in it; the flush at the start of each
  // row keeps the two kinds in order.
  if (!terminal_.put_row(title, name, points, position))
    write_ansi_row(ansi_, title, name, points, position);
}

void WebPair::finish() {
  if (page_.is_open()) {
    // From the outermost buffer inwards: what ansi_ still holds must reach the terminal before the
    // terminal ends the page, and the page's end must be written before its file is finished.
    ansi_.flush();
    ansi_.detach();
    terminal_.end();
    page_.finish();
  }
  document_.finish();
}

void WebPair::commit() {
  if (!web_.on()) return;
  finish();
  close_old_files();
  // commit() runs as an argument, so report() reads the error, place and byte count as they stand
  // after it. A file that never opened keeps the failure open() gave it.
  if (page_.is_open()) report(page_, page_.commit(), web_.reports[2 * job_]);
  if (document_.is_open()) report(document_, document_.commit(), web_.reports[2 * job_ + 1]);
}

void WebPair::report(BulletinFile& file, bool done, OutputReport& r) {
  r.place = file.place();
  r.error = file.error();
  r.directory_unwritable = file.directory_unwritable();
  r.trouble = file.trouble();
  r.bytes = file.bytes();
  r.what = done ? OutputReport::written : OutputReport::failed;
}

void WebPair::not_written(OutputReport::What what, Seconds age) {
  if (!web_.on()) return;
  for (OutputReport* r : {&web_.reports[2 * job_], &web_.reports[2 * job_ + 1]}) {
    r->what = what;
    r->age = age;
  }
}

void write_information_web(Host& host, const InterfaceConfig& config, const GameSettings& settings,
                           const UpdatedStamp& stamp, WebOutputs& web) {
  if (!web.on()) return;
  WebPair pair(host, web, 0);
  const FrameValues values = frame_values(config, stamp);
  pair.open(values, stamp);
  InformationLines lines;
  fill_information(ansi_information_version, settings, lines);
  write_header(pair.ansi(), ansi_frame_version, kind_information, values);
  write_information_body(pair.ansi(), lines);
  write_footer(pair.ansi(), ansi_frame_version, values);
  write_information_document(pair.document(), {web_jobs[0].kind, config.system_name, stamp.iso},
                             settings);
  pair.commit();
}

void sync_web_directories(Host& host, WebOutputs& web) {
  if (!web.on()) return;
  for (OutputReport& r : web.reports) {
    // Needs the pairs committed first, since only then is a report marked written. A failed sync
    // turns it into failed even though the new file is already in place.
    if (r.what != OutputReport::written) continue;
    const HostError why = host.sync_directory(r.place);
    if (!why.failed()) continue;
    r.what = OutputReport::failed;
    r.error = why;
  }
}

}  // namespace zentu
