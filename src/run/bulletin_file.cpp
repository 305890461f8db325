// Opening, finishing and dropping bulletins.
#include "run/bulletin_file.hpp"

#include "config/interface_config.hpp"
#include "run/file_places.hpp"

namespace zentu {

Stop BulletinFile::open(Location& location, const char* path) {
  if (!enter_location(host_, location, path)) return Stop::bad_path;
  Place place;
  if (!place_to_write(host_, location.bare_file_name, place)) return Stop::quiet;
  const Opened o = host_.open_replacement(place);
  if (o.file == no_file) return Stop::quiet;
  file_ = o.file;
  sink_.emplace(host_, file_);
  writer_.attach(*sink_);
  return Stop::none;
}

void BulletinFile::finish() {
  if (!is_open()) return;
  if (writer_.flush())
    host_.commit_replacement(file_);
  else
    host_.discard_replacement(file_);
  writer_.detach();
  sink_.reset();
  file_ = no_file;
}

void BulletinFile::discard() {
  if (!is_open()) return;
  writer_.detach();
  sink_.reset();
  host_.discard_replacement(file_);
  file_ = no_file;
}

Stop start_bulletin(BulletinFile& file, Location& location, const char* path,
                    const FrameVersion& version, BulletinKind kind, const FrameValues& values) {
  if (is_disabled_path(path)) return Stop::none;
  if (Stop stop = file.open(location, path); stop != Stop::none) return stop;
  write_header(file.writer(), version, kind, values);
  return Stop::none;
}

void finish_bulletin(BulletinFile& file, const FrameVersion& version, const FrameValues& values) {
  if (!file.is_open()) return;
  write_footer(file.writer(), version, values);
  file.finish();
}

}  // namespace zentu
