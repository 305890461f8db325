// The host layer: the DOS services the program is written against (drives, a
// current directory per drive, case-blind bare file names, start and wait,
// the clock), behind one interface with a POSIX and an in-memory version.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentu {

using Seconds = std::int64_t;
using FileHandle = int;
inline constexpr FileHandle no_file = -1;

// Longest host path the layer builds, terminator included.
inline constexpr std::size_t host_path_size = 4096;

class Host {
 public:
  virtual ~Host() = default;

  // Drive numbers are 1 = A: to 26 = Z:.
  virtual int current_drive() = 0;
  // Selecting an unmapped drive changes nothing and reports nothing.
  virtual void select_drive(int drive) = 0;
  // "X:\DIR\SUB" (or "X:\" at a root) into out; false when it cannot be
  // read or does not fit in size bytes with its terminator.
  virtual bool current_directory(char* out, std::size_t size) = 0;
  // DOS change directory; false (and nothing changed) on failure.
  virtual bool change_directory(const char* dos_path) = 0;
  // The problem with the drive map, as one line without its line end, or
  // nullptr when the map is sound.
  virtual const char* drive_map_problem() = 0;

  // Resolve dos_path as a program, run it with the command tail split into
  // words, wait for it. False when nothing was started.
  virtual bool start_and_wait(const char* dos_path, const char* tail) = 0;

  // Whole seconds of the calendar clock.
  virtual Seconds now() = 0;
  // Last modification of the bare name in the working directory.
  virtual bool modified_time(const char* name, Seconds* out) = 0;
  // "Www Mmm dd hh:mm:ss yyyy\n" in local time, terminated (26 bytes).
  virtual void local_time_text(Seconds when, char out[26]) = 0;

  // Byte files, by bare name in the working directory (case-blind).
  virtual FileHandle open_read(const char* name) = 0;
  // Bytes read, 0 at the end, -1 on an error.
  virtual long read(FileHandle file, char* buf, std::size_t size) = 0;
  virtual FileHandle open_append(const char* name) = 0;
  // A new file beside name that will take its place on commit.
  virtual FileHandle open_replacement(const char* name) = 0;
  // Writes all bytes or answers false.
  virtual bool write(FileHandle file, const char* buf, std::size_t size) = 0;
  // Closes the replacement and puts it in the place of its file in one
  // step; false (the old file kept, the new one removed) on any error.
  virtual bool commit_replacement(FileHandle file) = 0;
  // Closes and removes a replacement that will not be committed.
  virtual void discard_replacement(FileHandle file) = 0;
  virtual void close(FileHandle file) = 0;

  // Standard output; errors are dropped.
  virtual void write_console(const char* text, std::size_t size) = 0;
  // Ends the process: open replacements are discarded first.
  [[noreturn]] virtual void exit_process(int code) = 0;
};

}  // namespace zentu
