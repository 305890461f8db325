// The run's log (ZENTU_LOG): one line per event appended to a host file
// the moment it happens, each line in one write so that the lines of runs
// on many nodes never mix, and none kept back: a run killed meanwhile keeps
// every line written before.
// A log that cannot be opened or written changes nothing else of the run.
#pragma once

#include "platform/host.hpp"
#include "text/log_line.hpp"

namespace zentu {

// The setting naming the log's host path.
inline constexpr const char* log_setting = "ZENTU_LOG";

// when as numbers, from the host's local time text "Www Mmm dd hh:mm:ss
// yyyy"; all zero for a text of another shape.
LocalTime local_time_of(const char (&text)[local_time_size]);

class EventLog {
 public:
  // Off until opened.
  EventLog() = default;
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Opens host_path for appending (nothing for a null or empty path, or one
  // that cannot be opened: the log stays off).
  void open(Host& host, const char* host_path);
  bool on() const { return file_ != no_file; }
  // A new line stamped with the time and the process, or nullptr when the
  // log is off; write() sends it at once, waiting for the log's lock as
  // wait says (LogWait::never from the serial relay's loop).
  LogLine* begin();
  void write(LogWait wait = LogWait::briefly);
  // Closes the file; the log is off again.
  void close();

 private:
  Host* host_ = nullptr;
  FileHandle file_ = no_file;
  LogLine line_;
};

}  // namespace zentu
