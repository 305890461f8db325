// Texts of Linux's /proc that the peer check reads: the ids of
// /proc/PID/task/TID/children ("12 345 "), read through a buffer of fixed
// size, so that a list of any length splits anywhere; the parent in
// /proc/PID/stat; the file-system uid in /proc/PID/status. Pure text work:
// the reading is the caller's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

namespace zentu {

// The ids of a children list fed to it in pieces.
class PidListScanner {
 public:
  // The next id that ends inside chunk from at on (at moves past it); false
  // when chunk holds no further whole id. An id may begin in an earlier
  // chunk.
  bool next(std::string_view chunk, std::size_t& at, pid_t& out);
  // After the last chunk: the id the list ends with, if it has no blank
  // after it; false when none.
  bool end(pid_t& out);
  // A byte that is no digit or blank, or an id above the largest pid: the
  // list is not read further.
  bool failed() const { return failed_; }

 private:
  std::uint64_t value_ = 0;
  bool digits_ = false;
  bool failed_ = false;
};

// The parent's id in a /proc/PID/stat text ("pid (comm) state ppid ...";
// comm may hold blanks and parentheses, so the last ')' ends it); -1 when
// the text does not read so.
pid_t stat_parent(std::string_view stat);

// The file-system uid (the fourth of "Uid:") in a /proc/PID/status text:
// the uid a socket the process makes belongs to; false when not there.
bool status_fs_uid(std::string_view status, std::uint32_t& out);

}  // namespace zentu
