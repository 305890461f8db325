// The host layer on POSIX: drives mapped by ZENTU_DRIVES onto host
// directories, the process working directory kept on the current drive's
// directory, files by case-blind bare name, bulletins replaced whole by
// rename, and the game started directly (never through a shell) and waited for.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/drive_host.hpp"
#include "platform/posix_signals.hpp"

namespace zentu {

class PosixHost final : public DriveHost {
 public:
  // Reads ZENTU_DRIVES, maps the drives, chooses the starting drive from the
  // working directory, and installs the signal handling. A malformed map
  // maps nothing and leaves its problem line in drive_map_problem().
  PosixHost();
  // Discards the replacements still open.
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  bool start_and_wait(const char* dos_path, const char* tail) override;

  Seconds now() override;
  bool modified_time(const char* name, Seconds* out) override;
  void local_time_text(Seconds when, char out[26]) override;

  FileHandle open_read(const char* name) override;
  long read(FileHandle file, char* buf, std::size_t size) override;
  FileHandle open_append(const char* name) override;
  FileHandle open_replacement(const char* name) override;
  bool write(FileHandle file, const char* buf, std::size_t size) override;
  bool commit_replacement(FileHandle file) override;
  void discard_replacement(FileHandle file) override;
  // Closing a replacement discards it.
  void close(FileHandle file) override;

  void write_console(const char* text, std::size_t size) override;
  [[noreturn]] void exit_process(int code) override;

  // The longest command tail, its leading blank counted.
  static constexpr std::size_t max_tail = 125;

 protected:
  bool find_entry(const char* host_dir, const char* name, Entry kind, char* found,
                  std::size_t size) override;
  bool enter_host_directory(const char* host_dir) override;

 private:
  struct Replacement {
    FileHandle file = no_file;
    int temp_slot = -1;
    off_t written = 0;   // bytes written so far
    off_t handed = 0;    // bytes already handed to the disk
    char target[host_path_size] = {};
  };
  void map_from_setting();
  void choose_starting_drive();
  Replacement* replacement(FileHandle file);
  void drop(Replacement* r);
  bool find_program(const char* dir, const char* file_name, char* path, std::size_t size);

  Replacement replacements_[temp_file_slots];
  mode_t new_file_mode_ = 0666;
};

}  // namespace zentu
