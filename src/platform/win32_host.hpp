// The host on Windows: the system's own drives, or the letters that
// ZENTU_DRIVES maps onto Windows directories; the process's current directory
// kept on the current drive's directory; names found by the file system's own
// case-blind lookup; names, paths and command lines in code page 437,
// converted to and from UTF-16 for the W functions; bulletins replaced whole
// with MoveFileExW; programs started with CreateProcessW and waited for.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/drive_host.hpp"
#include "platform/win32_console_events.hpp"
#include "platform/win32_paths.hpp"

namespace zentu {

class Win32Host final : public DriveHost {
 public:
  // drive_map: the ZENTU_DRIVES text, nullptr when unset (then every drive
  // that the system reports is mapped at its root). Chooses the starting
  // drive from the process's current directory. A malformed map maps
  // nothing and leaves its problem line in drive_map_problem().
  explicit Win32Host(const char* drive_map);
  // Closes every file still open, discarding the replacements.
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  // Drives and lookup (win32_drives.cpp): a name that Windows reads as
  // more than one entry's name (a stream "NAME:S", a path, a wildcard, a
  // character Windows refuses) names no entry.
  bool place_as_given(const HostDirectory& dir, const char* name, Place& out) override;

  // Host paths given by the sysop (win32_drives.cpp): "C:\\LOGS\\x.log",
  // "C:/LOGS/x.log" or relative to the working directory; links resolved.
  bool host_directory(const char* host_path, HostDirectory& out) override;
  bool host_file_place(const char* host_path, Place& out) override;
  // A word with a separator is an absolute path ("C:\\DOSBox\\dosbox.exe");
  // a bare name is looked for in PATH's ';'-separated absolute entries, as
  // given and then with each PATHEXT extension.
  bool find_command(const char* word, Place& out) override;

  // Files and replacements (win32_files.cpp).
  Opened open_read(const Place& place) override;
  long read(FileHandle file, char* buf, std::size_t size) override;
  long read_at(FileHandle file, std::uint64_t offset, char* buf, std::size_t size) override;
  Opened open_append(const Place& place) override;
  Opened open_log(const Place& place) override;
  Opened open_replacement(const Place& place) override;
  HostError write(FileHandle file, const char* buf, std::size_t size) override;
  HostError append_line(FileHandle file, const char* line, std::size_t size) override;
  bool commit_replacement(FileHandle file) override;
  void discard_replacement(FileHandle file) override;
  void close(FileHandle file) override;
  void close_all() override;
  bool modified_time(const Place& place, Seconds* out) override;
  HostError may_write_directory(const HostDirectory& dir) override;
  HostError may_append(const Place& place) override;
  HostError may_replace(const Place& place) override;

  // Processes (win32_processes.cpp).
  HostError may_execute(const Place& program) override;
  HostError may_start(const Place& program) override;
  Ended start_and_wait(const StartRequest& request) override;

  // Clock and console (win32_clock.cpp).
  Seconds now() override;
  void local_time_text(Seconds when, char (&out)[local_time_size]) override;
  void write_console(const char* text, std::size_t size) override;

  // The process (win32_process_info.cpp).
  long process_id() override;
  // In code page 437 (win32_arguments.cpp's conversion).
  const char* environment(const char* name) override;
  bool privileged() override;
  bool default_drive_map() override { return default_map_; }
  void error_text(const HostError& error, char* out, std::size_t size) override;

  // How long a replacement waits for a target that another program holds
  // open without sharing.
  static constexpr DWORD replace_retry_ms = 1000;

 protected:
  // Drives and lookup (win32_drives.cpp).
  bool find_name(const char* host_dir, const char* name, EntryKind kind, char* found,
                 std::size_t size) override;
  bool enter_host_directory(const char* host_dir) override;
  HostError directory_error(const char* host_dir) override;

 private:
  static constexpr int file_slots = win32_temp_slots * 2;
  struct OpenFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool replacement = false;
    bool append = false;
    int temp_slot = -1;
    wchar_t temp[wide_path_size] = {};
    wchar_t target[wide_path_size] = {};
  };
  void map_from_setting(const char* drive_map);
  void map_system_drives();
  void choose_starting_drive();
  OpenFile* slot(FileHandle file);
  FileHandle take_slot(HANDLE handle);
  Opened open_with(const Place& place, DWORD access, DWORD disposition);
  void drop(OpenFile* f, bool remove_temp);
  static HostError write_all(HANDLE handle, const char* buf, std::size_t size);

  OpenFile files_[file_slots];
  bool default_map_ = false;
  // The value environment() answered last, valid until its next call.
  char environment_value_[32768] = {};
};

}  // namespace zentu
