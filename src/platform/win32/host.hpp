// The host on Windows: the system's own drives, or the letters that
// ZENTU_DRIVES maps onto Windows directories; the process's current directory
// kept on the current drive's directory; names found by the file system's own
// case-blind lookup; names, paths and command lines in code page 437,
// converted to and from UTF-16 for the W functions; every file opened, made
// and renamed relative to its directory held open (relative_files.hpp), and
// bulletins replaced whole by a rename there; programs started with
// CreateProcessW and waited for.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/drive_host.hpp"
#include "platform/win32/console_events.hpp"
#include "platform/win32/paths.hpp"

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

  // Drives and lookup (drives.cpp): a name that Windows reads as
  // more than one entry's name (a stream "NAME:S", a path, a wildcard, a
  // character Windows refuses) names no entry.
  bool place_as_given(const HostDirectory& dir, const char* name, Place& out) override;
  // ERROR_INVALID_NAME for a name that is_windows_file_name refuses, and
  // device_name_error() for a device's name (is_device_name).
  HostError check_name(std::string_view name) override;

  // Host paths given by the sysop (drives.cpp): "C:\\LOGS\\x.log",
  // "C:/LOGS/x.log" or relative to the working directory; links resolved.
  bool host_directory(const char* host_path, HostDirectory& out) override;
  bool host_file_place(const char* host_path, Place& out) override;
  // A word with a separator is an absolute path ("C:\\DOSBox\\dosbox.exe");
  // a bare name is looked for in PATH's ';'-separated absolute entries, as
  // given and then with each PATHEXT extension.
  bool find_command(const char* word, Place& out) override;

  // Files and replacements (files.cpp).
  Opened open_read(const Place& place) override;
  long read(FileHandle file, char* buf, std::size_t size) override;
  long read_at(FileHandle file, std::uint64_t offset, char* buf, std::size_t size) override;
  Opened open_append(const Place& place) override;
  Opened open_log(const Place& place) override;
  Opened open_replacement(const Place& place) override;
  HostError write(FileHandle file, const char* buf, std::size_t size) override;
  HostError append_line(FileHandle file, const char* line, std::size_t size, LogWait wait) override;
  // Nothing: the data goes out at sync_file or at the commit's flush.
  void start_writeback(FileHandle) override {}
  HostError sync_file(FileHandle file) override;
  bool commit_replacement(FileHandle file) override;
  // Nothing to wait for: the commit flushes the file again once renamed.
  HostError sync_directory(const Place&) override { return {}; }
  void discard_replacement(FileHandle file) override;
  void close(FileHandle file) override;
  void close_all() override;
  bool modified_time(const Place& place, Seconds* out) override;
  HostError may_write_directory(const HostDirectory& dir) override;
  HostError may_append(const Place& place) override;
  HostError may_replace(const Place& place) override;

  // Processes (processes.cpp). may_execute includes trusted_program.
  HostError may_execute(const Place& program) override;
  // The program and every folder from its volume's root to it judged by
  // their security descriptors (file_trust.hpp); program_trust.cpp.
  HostError trusted_program(const Place& program) override;
  // getsockopt SO_TYPE on the handle, Winsock started first (door_socket.hpp).
  HostError check_socket(std::string_view socket) override;
  // '"' as '_', and each character that the ANSI code page (GetACP) does not
  // carry back as itself, or carries as a '\' or '"' byte, counted.
  TailFit fit_runner_tail(char* tail) override;
  HostError may_start(const Place& program) override;
  // A .bat or .cmd file starts as
  // "SYSTEM\cmd.exe" /d /v:off /s /c ""PATH" TAIL": no AutoRun, no delayed
  // expansion, the quotes around the rest taken off as they stand.
  Ended start_and_wait(const StartRequest& request) override;
  bool is_batch_file(const Place& program) override;
  // Opened for reading, shared for reading only.
  Opened hold_program(const Place& program) override;
  // The serial bridge (serial_bridge.cpp): a listener on 127.0.0.1 with
  // SO_EXCLUSIVEADDRUSE, and the DOSBox configuration in a directory of
  // this account's alone under its temporary folder (GetTempPath2W, else
  // GetTempPathW), the file held open with read sharing only until the
  // runner's connection is accepted or the bridge closes, then removed with
  // its directory; directories that earlier runs left and no live run holds
  // are swept first. The relay: serial_relay.hpp.
  HostError open_serial_bridge(SerialBridge& out) override;
  void close_serial_bridge(SerialBridge& bridge) override;
  // Tasks beside the run, each on a thread of its own (tasks.cpp).
  void start_task(int slot, TaskFunction task, void* context) override;
  void wait_task(int slot) override;
  // The listener, the temporary folder and the configuration's name; no
  // file is written.
  HostError check_serial_bridge() override;
  const char* serial_bridge_configuration_kind() override {
    return "a file in a directory of this account's alone under its temporary folder, held "
           "until the runner connects";
  }

  // Clock and console (clock.cpp).
  Seconds now() override;
  void local_time_text(Seconds when, char (&out)[local_time_size]) override;
  void local_time_iso(Seconds when, char (&out)[iso_time_size]) override;
  void write_console(const char* text, std::size_t size) override;
  void linger(unsigned milliseconds) override;

  // The process (process_info.cpp).
  long process_id() override;
  // In code page 437 (arguments.cpp's conversion).
  const char* environment(const char* name) override;
  bool privileged() override;
  bool default_drive_map() override { return default_map_; }
  const char* privileged_default_map_warning() override {
    return "running elevated (as an administrator) with every drive of the system as a drive "
           "of the run";
  }
  const char* posix_rules_absent() override {
    return "the POSIX owner, mode-bit and access-ACL tests, a script's #! interpreter, PATH "
           "entries through /proc, pseudo file systems and HOME for -userconf are Linux's; "
           "programs and zentu.cfg are judged by their access lists here";
  }
  // No account switch is recognised at a runner's head here.
  const char* privileged_runner_warning(const char* const*, std::size_t) override {
    return nullptr;
  }
  void error_text(const HostError& error, char* out, std::size_t size) override;

  // How long a replacement waits for a target that another program holds
  // open without sharing.
  static constexpr DWORD replace_retry_ms = 1000;

 protected:
  // Drives and lookup (drives.cpp).
  bool find_name(const char* host_dir, const char* name, EntryKind kind, char* found,
                 std::size_t size) override;
  bool enter_host_directory(const char* host_dir) override;
  HostError directory_error(const char* host_dir) override;

 private:
  static constexpr int file_slots = win32_temp_slots * 2;
  struct OpenFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // A replacement's directory, held from its check until the commit:
    // the temporary is made, renamed and removed through it.
    HANDLE directory = INVALID_HANDLE_VALUE;
    bool replacement = false;
    bool append = false;
    bool log = false;  // the run's log: an ending event writes its line there
    int temp_slot = -1;
    wchar_t temp_name[host_name_size] = {};    // the temporary's name in directory
    wchar_t target_name[host_name_size] = {};  // the name it takes there
  };
  // The link rule (links.hpp) for a file or directory open as h at
  // path: none, or why it cannot be opened. A place given as a host path
  // (or any place under the default map) follows the ownership rule alone.
  HostError follow_rule(HANDLE h, const wchar_t* path, bool given_host_path);
  // The directory of place held (relative_files.hpp) once the link rule
  // has passed it, into *dir, with its wide path (dir_path) and the place's
  // name as wide text (name, host_name_size characters); none, or why not
  // (nothing is held then).
  HostError hold_place_directory(const Place& place, HANDLE* dir, wchar_t* dir_path, wchar_t* name);
  // The hard-link rule (links.hpp) for the file open as file, found in the
  // held directory dir: none, or ERROR_TOO_MANY_LINKS.
  HostError hard_link_rule(HANDLE file, HANDLE dir);
  // The running account's SID, for the ownership rule; nullptr when the
  // token cannot tell it.
  PSID self_sid();
  // A component that made a program untrusted, for error_text: the code
  // of a HostError::untrusted is its slot (the oldest is reused).
  struct TrustFailure {
    char component[host_path_size] = {};  // host spelling
    unsigned char why = 0;                // an AclDistrust
    alignas(8) unsigned char who[SECURITY_MAX_SID_SIZE] = {};
    bool who_known = false;
    ACCESS_MASK rights = 0;
  };
  static constexpr int distrust_slots = 4;
  // Judges the component open as h at wide path; none, or untrusted with
  // its slot filled in.
  HostError judge_component(HANDLE h, const wchar_t* path, bool file_folder_or_file);
  void distrust_text(const TrustFailure& failure, char* out, std::size_t size);
  // The token's default owner of new files, nullptr when it cannot be told.
  PSID owner_sid();
  // Leftover temporary files in the held directory dir (at the wide path
  // dir_path) removed, once per directory in a run.
  void sweep_once(HANDLE dir, const wchar_t* dir_path);
  void map_from_setting(const char* drive_map);
  void map_system_drives();
  void choose_starting_drive();
  OpenFile* slot(FileHandle file);
  FileHandle take_slot(HANDLE handle);
  Opened open_with(const Place& place, DWORD access, DWORD disposition,
                   DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE);
  // The rules for the file a replacement takes the place of, in the held
  // directory dir (at dir_path, named name): none, or why it cannot be
  // replaced. A file reached through a link is replaced where it lies:
  // dir, dir_path and name then become its own directory, held and
  // checked, and its name there.
  HostError replaced_target(const Place& place, HANDLE* dir, wchar_t* dir_path, wchar_t* name);
  void drop(OpenFile* f, bool remove_temp);
  // The bridge's directory and configuration for port, held (keep) or, for
  // a check, only their names; none, or why not (nothing is left then).
  HostError make_bridge_configuration(std::uint16_t port, bool keep);
  void remove_bridge_configuration();
  // A start through the bridge (processes.cpp): the runner in a job, the
  // relay while it runs.
  Ended start_bridged(const StartRequest& request, const wchar_t* application,
                      wchar_t* command_line, const wchar_t* directory, STARTUPINFOEXW& startup,
                      bool inherit);
  static HostError write_all(HANDLE handle, const char* buf, std::size_t size);

  OpenFile files_[file_slots];
  TrustFailure distrusts_[distrust_slots];
  int next_distrust_ = 0;
  bool default_map_ = false;
  bool self_known_ = false;
  alignas(8) unsigned char self_[SECURITY_MAX_SID_SIZE] = {};
  bool owner_known_ = false;
  alignas(8) unsigned char owner_[SECURITY_MAX_SID_SIZE] = {};
  // The directories swept, by a hash of their paths with case folded.
  std::uint64_t swept_[file_slots] = {};
  int swept_count_ = 0;
  // The serial bridge while one is open: the listener (a SOCKET), the
  // configuration held (console_events.hpp's bridge files), and its names.
  UINT_PTR bridge_listener_ = ~UINT_PTR{0};
  HANDLE bridge_config_ = INVALID_HANDLE_VALUE;
  wchar_t bridge_directory_[wide_path_size] = {};
  wchar_t bridge_file_[wide_path_size] = {};
  char bridge_path_[host_path_size] = {};
  // The value environment() answered last, valid until its next call.
  char environment_value_[32768] = {};
};

}  // namespace zentu
