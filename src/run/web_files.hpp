// The web files: with ZENTU_WEB=DIR set, each bulletin pair rebuilt also
// gives a page of its ANSI bulletin (ranks.html ...) and a JSON document of
// its data (ranks.json ...) in DIR, replaced as the bulletins are and put in
// place with them. A web file that fails is a failed output of the run; the
// bulletins never wait on one.
#pragma once

#include "bulletins/ansi_page.hpp"
#include "bulletins/frame.hpp"
#include "platform/host.hpp"
#include "run/bulletin_file.hpp"
#include "run/freshness.hpp"
#include "run/output_place.hpp"
#include "run/steps.hpp"

namespace zentu {

inline constexpr const char* web_setting = "ZENTU_WEB";

// The web files of one source: its page and its document.
struct WebJob {
  const char* page;
  const char* document;
  const char* source;
  const char* shows;  // in the page's title
  const char* kind;   // the document's "kind"
  BulletinKind bulletin;
};
inline constexpr int web_job_count = 3;
inline constexpr int web_file_count = 2 * web_job_count;
inline constexpr WebJob web_jobs[web_job_count] = {
    {"info.html", "info.json", "kdv.cfg", "Kardovance information", "information",
     kind_information},
    {"ranks.html", "ranks.json", "winners.kdv", "Kardovance ranks", "ranks", kind_ranks},
    {"fame.html", "fame.json", "winners.top", "Kardovance hall of fame", "fame", kind_hall_of_fame},
};
// A web file's name: the page of job i is file 2i, its document 2i + 1.
constexpr const char* web_file_name(int file) {
  return file % 2 == 0 ? web_jobs[file / 2].page : web_jobs[file / 2].document;
}

// ZENTU_WEB as the run resolved it, before any drive is entered (a
// relative DIR is taken from the directory the run started in).
struct WebSetting {
  const char* value = nullptr;  // as set; nullptr when unset or empty
  bool usable = false;          // dir names the directory
  HostDirectory dir;
  char value_copy[host_path_size] = {};
};
void read_web_setting(Host& host, WebSetting& out);

// --check's resolve half of the web files (setting usable): whether the
// directory may be written and, when it may, each file's place and whether
// the run could replace it there (resolve_in_directory), nothing created.
struct WebCheck {
  HostError writable;
  OutputPlace files[web_file_count];
};
void check_web_files(Host& host, const WebSetting& setting, WebCheck& out);

// The web files of a run and what became of each.
struct WebOutputs {
  const WebSetting* setting = nullptr;  // null: no web files
  OutputReport reports[web_file_count];
  bool on() const { return setting != nullptr && setting->value != nullptr; }
};

// The two web files of one job being written. The ANSI bulletin's lines go
// to ansi() (a page is made of them as written); the document's to
// document().
class WebPair {
 public:
  WebPair(Host& host, WebOutputs& web, int job);
  ~WebPair() { close_old_files(); }
  WebPair(const WebPair&) = delete;
  WebPair& operator=(const WebPair&) = delete;
  // Opens both files (when the run writes web files) and writes their
  // heads; a file that cannot be opened is failed in its report.
  void open(const FrameValues& values, const UpdatedStamp& stamp);
  TextWriter& ansi() { return ansi_; }
  TextWriter& document() { return document_.writer(); }
  // A standings row for the page: made by the page's terminal from the
  // blank row where it can, else written to ansi() as the ANSI bulletin's
  // row is.
  void row(std::string_view title, std::string_view name, std::string_view points,
           const PositionDigits& position);
  // The files being replaced, opened for reading (where there are): a task
  // that writes a new one first has the system drop what it keeps of the
  // old one, so that putting the new one in place frees little.
  void hold_old_files();
  void drop_old_page() { host_.drop_cached(old_page_); }
  void drop_old_document() { host_.drop_cached(old_document_); }
  // Whether any of it, the page, the document still reaches its file.
  bool is_live() const { return page_.is_live() || document_.is_live(); }
  bool page_live() const { return page_.is_live(); }
  bool document_live() const { return document_.is_live(); }
  // The page's end written and both finished (the document's end is the
  // caller's).
  void finish();
  // Both synced and put in place, into their reports.
  void commit();
  // What became of them when the source was not rebuilt.
  void not_written(OutputReport::What what, Seconds age);

 private:
  void report(BulletinFile& file, bool done, OutputReport& r);

  Host& host_;
  WebOutputs& web_;
  int job_;
  BulletinFile page_;
  BulletinFile document_;
  AnsiPage terminal_;
  TextWriter ansi_;
  FileHandle old_page_ = no_file;
  FileHandle old_document_ = no_file;
  void close_old_files();
};

// The information's web files from the settings of a fresh kdv.cfg.
void write_information_web(Host& host, const InterfaceConfig& config, const GameSettings& settings,
                           const UpdatedStamp& stamp, WebOutputs& web);

// The directory of each web file put in place synced (see the bulletins').
void sync_web_directories(Host& host, WebOutputs& web);

}  // namespace zentu
