// A bulletin being written: opened at its configured path as a replacement
// of the old one, filled through a DOS text writer, and put in place whole,
// its data on the disk before it takes the old one's name.
#pragma once

#include <optional>

#include "bulletins/frame.hpp"
#include "platform/host.hpp"
#include "run/host_file.hpp"
#include "run/location.hpp"
#include "run/stop.hpp"
#include "text/dos_text_writer.hpp"

namespace zentu {

class BulletinFile {
 public:
  explicit BulletinFile(Host& host) : host_(host) {}
  ~BulletinFile() { discard(); }
  BulletinFile(const BulletinFile&) = delete;
  BulletinFile& operator=(const BulletinFile&) = delete;

  bool is_open() const { return file_ != no_file; }
  // Open and not failed: what is written still reaches the file.
  bool is_live() const { return is_open() && !writer_.failed(); }
  TextWriter& writer() { return writer_; }
  // Enters the location of path and opens a replacement of its bare name.
  // Stop::bad_path when the location cannot be entered, Stop::quiet when
  // the file cannot be opened.
  Stop open(Location& location, const char* path);
  // Opens a replacement of the entry name of dir (found case-blind, else
  // as given): a web file. Stop::quiet when it cannot be opened.
  Stop open_in(const HostDirectory& dir, const char* name);
  // The last bytes are written and the disk starts writing the file (a
  // file whose writes failed is left as it is, for commit to drop).
  void finish();
  // The new bulletin (finished first when it was not) takes the old one's
  // place only when all of it was written and it is on the disk; otherwise
  // the old one stays as it was and error() tells why. False then.
  bool commit();
  // Where it is written, why it could not be opened, and the bytes written.
  const Place& place() const { return place_; }
  HostError error() const { return error_; }
  // Why the location could not be entered; whether the open failed because
  // the directory (trouble().tried) may not be written.
  const EnterTrouble& trouble() const { return trouble_; }
  bool directory_unwritable() const { return directory_unwritable_; }
  std::size_t bytes() const { return bytes_; }
  // Drops the new bulletin; the old one stays.
  void discard();

 private:
  // The replacement of place_; a refusal names dir when dir may not be written.
  Stop open_place(const HostDirectory* dir);

  Host& host_;
  FileHandle file_ = no_file;
  Place place_;
  HostError error_;
  EnterTrouble trouble_;
  bool directory_unwritable_ = false;
  std::size_t bytes_ = 0;
  bool finished_ = false;
  bool written_ = false;  // every byte reached the file
  std::optional<HostFileSink> sink_;
  TextWriter writer_;
};

// The two bulletins a source makes; at most one of each version is open.
struct BulletinPair {
  explicit BulletinPair(Host& host) : ansi(host), plain(host) {}
  BulletinFile ansi;
  BulletinFile plain;
};

// write_header of a configured path in version: nothing
// for a disabled path, else the bulletin opened and its header written.
Stop start_bulletin(BulletinFile& file, Location& location, const char* path,
                    const FrameVersion& version, BulletinKind kind, const FrameValues& values);
// write_footer in version: the footer, and the bulletin finished; nothing
// when it is not open.
void finish_bulletin(BulletinFile& file, const FrameVersion& version, const FrameValues& values);
// The finished bulletin synced and put in place; true when it was. A
// source's bulletins are all finished before the first is committed, so
// that the disk writes one while the run makes the next.
bool commit_bulletin(BulletinFile& file);

struct OutputReport;
// What start_bulletin's stop and the finish made of file, into report:
// switched off, directory not entered, failed or written.
void report_bulletin(const BulletinFile& file, const char* path, Stop stop, bool finished,
                     OutputReport& report);

}  // namespace zentu
