// In-memory host for unit tests: a tree of directories and files under host
// paths, drives mapped onto it, a settable clock, programs that may be
// executed and recorded starts, and captured console output. Its answers
// are held to the real hosts' by the contract suite
// (platform/host_contract_test.cpp).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/drive_host.hpp"
#include "platform/serial_bridge.hpp"

namespace zentu {

class FakeHost final : public DriveHost {
 public:
  FakeHost();

  // Tree set-up, with '/'-separated absolute host paths.
  void add_dir(const std::string& path);
  void add_file(const std::string& path, const std::string& bytes, Seconds mtime = 0);
  // A file that may be executed.
  void add_program(const std::string& path, const std::string& bytes = "") {
    add_file(path, bytes);
    files_[path].executable = true;
  }
  bool has_file(const std::string& path) const { return files_.count(path) != 0; }
  const std::string& file(const std::string& path) const { return files_.at(path).bytes; }
  void remove_dir(const std::string& path) { dirs_.erase(path); }
  void remove_file(const std::string& path) { files_.erase(path); }
  // The names of the entries directly inside the directory path, in byte
  // order.
  std::vector<std::string> names_in(const std::string& path) const;
  void map(int drive, const std::string& root) { map_drive(drive, root.c_str()); }
  void start(int drive, const std::string& relative) { start_on(drive, relative.c_str()); }
  // A start in a host directory outside every mapped drive.
  void start_outside(const std::string& dir) { start_outside_drives(dir.c_str()); }
  void problem(const std::string& line) { set_problem(line.c_str()); }
  std::string working() const { return working_directory(); }

  Seconds clock = 1'000'000'000;
  std::string console;
  std::vector<unsigned> lingered;  // milliseconds of each linger
  struct Launch {
    std::vector<std::string> argv;
    std::string dir;
    std::string tail;
    FileHandle output = no_file;
    std::vector<std::string> held;  // the files held open when it started
    bool bridged = false;           // started with the serial bridge
  };
  std::vector<Launch> launches;
  // Programs whose start the host refuses (the kernel's "bad format").
  std::set<std::string> refused;
  // Programs that another account could change (trusted_program: untrusted).
  std::set<std::string> untrusted;
  // With admin: the account (owner and group) that owns every untrusted
  // program; -1 for none.
  long untrusted_owner = -1;
  // Handles that check_socket refuses (other, code 10038: no socket).
  std::set<std::string> not_sockets;
  // The bytes that fit_runner_tail makes '_' and counts, as a Windows host
  // does for what its ANSI code page (tail_code_page) would change.
  std::string tail_unfit;
  unsigned tail_code_page = 0;
  // As on Windows: files named *.bat or *.cmd (any case) are batch files,
  // and hold_program opens the program (one of cannot_hold fails: another
  // process has it open for writing).
  bool windows_programs = false;
  std::set<std::string> cannot_hold;
  // The process environment (PATH among it, for find_command).
  std::map<std::string, std::string> environment_values;
  int exit_status = 0;
  bool fail_writes = false;
  // The calls that put files on the disk, in their order, each as its
  // name and the host path of the file (the place a replacement takes) or
  // directory: "append", "writeback", "sync", "commit", "sync directory".
  std::vector<std::string> disk_calls;
  // Files (by the path they will have) and directories whose sync fails
  // with an I/O error.
  std::set<std::string> failing_syncs;
  std::size_t bytes_read = 0;  // by every read so far
  // Directories this process may not write, and files that open for
  // reading nowhere.
  std::set<std::string> read_only_dirs;
  std::set<std::string> unreadable;
  // Created files and their permissions as the host was asked for them:
  // "log" for open_log, "shared" for open_append.
  std::map<std::string, std::string> created_as;
  long pid = 4242;
  // The serial bridge: its port and configuration path, what opening and
  // checking answer, the bridges still open, and the relay a start reports.
  std::uint16_t bridge_port = 40123;
  std::string bridge_path = "/proc/self/fd/7";
  HostError bridge_error;
  const char* bridge_absent = nullptr;
  int bridges_open = 0;
  RelayReport relay;
  // The relay's events a bridged start tells its watch, in this order: the
  // refusals told one by one, a count of more, then relay's own.
  std::vector<RelayRefusal> relay_refusals;
  std::size_t relay_more_refused = 0;
  // How each log line waited for the log's lock, in order.
  std::vector<LogWait> log_waits;
  bool admin = false;
  bool default_map = false;
  // Called in place of running a program, to play the game's part.
  void (*on_launch)(FakeHost&) = nullptr;

  Opened open_read(const Place& place) override;
  long read(FileHandle file, char* buf, std::size_t size) override;
  long read_at(FileHandle file, std::uint64_t offset, char* buf, std::size_t size) override;
  Opened open_append(const Place& place) override;
  Opened open_log(const Place& place) override;
  Opened open_replacement(const Place& place) override;
  HostError write(FileHandle file, const char* buf, std::size_t size) override;
  HostError append_line(FileHandle file, const char* line, std::size_t size, LogWait wait) override;
  void start_writeback(FileHandle file) override;
  HostError sync_file(FileHandle file) override;
  bool commit_replacement(FileHandle file) override;
  HostError sync_directory(const Place& place) override;
  void discard_replacement(FileHandle file) override;
  void close(FileHandle file) override;
  void close_all() override { open_.clear(); }
  bool modified_time(const Place& place, Seconds* out) override;
  HostError may_write_directory(const HostDirectory& dir) override;
  HostError may_append(const Place& place) override;
  HostError may_replace(const Place& place) override;
  bool host_directory(const char* host_path, HostDirectory& out) override;
  HostError trusted_program(const Place& program) override;
  HostError check_socket(std::string_view socket) override;
  TailFit fit_runner_tail(char* tail) override;
  HostError may_execute(const Place& program) override;
  HostError may_start(const Place& program) override;
  Ended start_and_wait(const StartRequest& request) override;
  bool is_batch_file(const Place& program) override;
  Opened hold_program(const Place& program) override;
  HostError open_serial_bridge(SerialBridge& out) override;
  void close_serial_bridge(SerialBridge& bridge) override;
  HostError check_serial_bridge() override { return bridge_error; }
  const char* serial_bridge_absent() override { return bridge_absent; }
  const char* environment(const char* name) override;
  Seconds now() override { return clock; }
  void local_time_text(Seconds when, char (&out)[local_time_size]) override;
  void local_time_iso(Seconds when, char (&out)[iso_time_size]) override;
  void write_console(const char* text, std::size_t size) override;
  // Each linger's milliseconds, in order; nothing waits.
  void linger(unsigned milliseconds) override { lingered.push_back(milliseconds); }
  long process_id() override { return pid; }
  bool privileged() override { return admin; }
  bool default_drive_map() override { return default_map; }
  void error_text(const HostError& error, char* out, std::size_t size) override;
  bool owned_by_another_account(const HostError& error, unsigned long& owner,
                                unsigned long& group) override {
    if (!admin || untrusted_owner < 0 || error.kind != HostError::untrusted) return false;
    owner = group = static_cast<unsigned long>(untrusted_owner);
    return true;
  }

  int open_files() const { return static_cast<int>(open_.size()); }

 protected:
  bool find_name(const char* host_dir, const char* name, EntryKind kind, char* found,
                 std::size_t size) override;
  bool enter_host_directory(const char* host_dir) override;

 private:
  struct File {
    std::string bytes;
    Seconds mtime = 0;
    bool executable = false;
  };
  struct Open {
    std::string path;
    std::string pending;  // replacement contents
    std::size_t offset = 0;
    enum { reading, appending, replacing, holding } mode = reading;
  };
  Opened opened(const std::string& path, decltype(Open::mode) mode);
  // Whether the directory of place is there.
  bool in_directory(const Place& place) const;
  // Whether the name of place is longer than any host's entry can be.
  static bool name_too_long(const Place& place);
  std::map<std::string, File> files_;
  std::map<std::string, bool> dirs_;
  std::map<int, Open> open_;
  // Directories synced since the last commit into them, and how that went.
  std::map<std::string, HostError> synced_;
  int next_handle_ = 3;
};

}  // namespace zentu
