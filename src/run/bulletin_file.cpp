// Opening, finishing and dropping bulletins.
#include "run/bulletin_file.hpp"

#include "config/interface_config.hpp"
#include "platform/host_path.hpp"
#include "run/file_places.hpp"
#include "run/steps.hpp"

namespace zentu {

Stop BulletinFile::open(Location& location, const char* path) {
  if (!enter_location(host_, location, path)) {
    explain_location(host_, location, path, trouble_);
    return Stop::bad_path;
  }
  error_ = place_output(host_, path_file_name(path), location.bare_file_name, place_);
  if (error_.failed()) return Stop::quiet;
  HostDirectory here;
  return open_place(host_.find_directory("", here) ? &here : nullptr);
}

Stop BulletinFile::open_in(const HostDirectory& dir, const char* name) {
  if (!host_.find_entry(dir, name, EntryKind::any, place_) &&
      !host_.place_as_given(dir, name, place_)) {
    error_ = {HostError::too_long, 0};
    return Stop::quiet;
  }
  return open_place(&dir);
}

Stop BulletinFile::open_place(const HostDirectory* dir) {
  const Opened o = host_.open_replacement(place_);
  error_ = o.error;
  if (o.file == no_file) {
    // A refused replacement names the directory when that is what refuses.
    if (error_.kind == HostError::denied && dir != nullptr) {
      const HostError why = host_.may_write_directory(*dir);
      if (why.failed() && copy_host_path(dir->path, trouble_.tried, sizeof trouble_.tried)) {
        directory_unwritable_ = true;
        error_ = why;
      }
    }
    return Stop::quiet;
  }
  file_ = o.file;
  sink_.emplace(host_, file_);
  writer_.attach(*sink_);
  return Stop::none;
}

void BulletinFile::finish() {
  if (!is_open() || finished_) return;
  finished_ = true;
  written_ = writer_.flush();
  // Copied now because commit() destroys the sink, while report_bulletin() still asks for the
  // count afterwards.
  bytes_ = sink_->written;
  if (written_) host_.start_writeback(file_);
}

bool BulletinFile::commit() {
  if (!is_open()) return false;
  // Does nothing if finish_bulletin() already ran; otherwise the buffered text is flushed here.
  finish();
  // A failed write or sync keeps the old file, with its reason.
  HostError why;
  // A flush can fail with no error recorded in the sink; the kind is then other, so that why still
  // counts as failed.
  if (!written_)
    why = sink_->error.failed() ? sink_->error : HostError{HostError::other, 0};
  else
    why = host_.sync_file(file_);
  bool done = !why.failed();
  if (done) {
    done = host_.commit_replacement(file_);
    if (!done) why = host_.last_failure();
  } else {
    host_.discard_replacement(file_);
  }
  if (!done) error_ = why;
  writer_.detach();
  sink_.reset();
  file_ = no_file;
  return done;
}

void BulletinFile::discard() {
  if (!is_open()) return;
  writer_.detach();
  sink_.reset();
  host_.discard_replacement(file_);
  // Marks the bulletin closed, so a second discard() does nothing and a later commit() returns
  // false.
  file_ = no_file;
}

Stop start_bulletin(BulletinFile& file, Location& location, const char* path,
                    const FrameVersion& version, BulletinKind kind, const FrameValues& values) {
  // A disabled path counts as success but leaves the file unopened, so finish_bulletin() then
  // writes no footer and commit_bulletin() returns false.
  if (is_disabled_path(path)) return Stop::none;
  if (Stop stop = file.open(location, path); stop != Stop::none) return stop;
  write_header(file.writer(), version, kind, values);
  return Stop::none;
}

void finish_bulletin(BulletinFile& file, const FrameVersion& version, const FrameValues& values) {
  if (!file.is_open()) return;
  // The footer has to go in before finish(), which flushes the writer and takes the final byte
  // count.
  write_footer(file.writer(), version, values);
  file.finish();
}

bool commit_bulletin(BulletinFile& file) { return file.commit(); }

void report_bulletin(const BulletinFile& file, const char* path, Stop stop, bool finished,
                     OutputReport& report) {
  if (is_disabled_path(path)) {
    report.what = OutputReport::switched_off;
    return;
  }
  report.place = file.place();
  report.error = file.error();
  report.trouble = file.trouble();
  report.directory_unwritable = file.directory_unwritable();
  report.bytes = file.bytes();
  // bad_path is tested first because the next branch would also catch it. A run with Stop::none
  // but finished false is reported as failed.
  if (stop == Stop::bad_path)
    report.what = OutputReport::no_directory;
  else if (stop != Stop::none || !finished)
    report.what = OutputReport::failed;
  else
    report.what = OutputReport::written;
}

}  // namespace zentu
