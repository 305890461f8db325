// The host on POSIX: drives mapped by the drive-map text onto host
// directories, the process working directory kept on the current drive's
// directory, files at resolved places, bulletins replaced whole by rename
// (data and name synced to the disk on the run's request),
// and programs started directly (never through a shell) and waited for.
// The signal handling it relies on (signals.hpp) is installed by main.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/drive_host.hpp"
#include "platform/posix/name_cache.hpp"
#include "platform/posix/replacement.hpp"
#include "platform/posix/safe_open.hpp"
#include "platform/posix/signals.hpp"

namespace zentu {

class PosixHost final : public DriveHost {
 public:
  // drive_map: the ZENTU_DRIVES text (nullptr when unset); start_directory:
  // the host directory the run starts in (nullptr when it cannot be told).
  // Maps the drives and chooses the starting drive from start_directory. A
  // malformed map maps nothing and leaves its problem line in
  // drive_map_problem().
  PosixHost(const char* drive_map, const char* start_directory);
  // Discards the replacements still open.
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  // Host paths (drives.cpp).
  bool host_directory(const char* host_path, HostDirectory& out) override;

  // Files and replacements (files.cpp).
  Opened open_read(const Place& place) override;
  long read(FileHandle file, char* buf, std::size_t size) override;
  long read_at(FileHandle file, std::uint64_t offset, char* buf, std::size_t size) override;
  Opened open_append(const Place& place) override;
  Opened open_log(const Place& place) override;
  Opened open_replacement(const Place& place) override;
  HostError write(FileHandle file, const char* buf, std::size_t size) override;
  HostError append_line(FileHandle file, const char* line, std::size_t size, LogWait wait) override;
  void start_writeback(FileHandle file) override;
  void drop_cached(FileHandle file) override;
  bool drops_cached() override { return true; }
  HostError sync_file(FileHandle file) override;
  bool commit_replacement(FileHandle file) override;
  HostError sync_directory(const Place& place) override;
  void discard_replacement(FileHandle file) override;
  void close(FileHandle file) override;
  void close_all() override;
  bool modified_time(const Place& place, Seconds* out) override;
  HostError may_write_directory(const HostDirectory& dir) override;
  HostError may_append(const Place& place) override;
  HostError may_replace(const Place& place) override;

  // Processes (processes.cpp).
  HostError trusted_program(const Place& program) override;
  HostError trusted_setting_directory(const char* variable, const char* sub) override;
  HostError may_execute(const Place& program) override;
  HostError may_start(const Place& program) override;
  Ended start_and_wait(const StartRequest& request) override;
  // No program goes through a command interpreter here, and none is held:
  // a program is started by the path that was checked.
  bool is_batch_file(const Place&) override { return false; }
  Opened hold_program(const Place&) override { return {}; }
  HostError open_serial_bridge(SerialBridge& out) override;
  void close_serial_bridge(SerialBridge& bridge) override;

  // Tasks beside the run (tasks.cpp).
  void start_task(int slot, TaskFunction task, void* context) override;
  void wait_task(int slot) override;
  HostError check_serial_bridge() override;
  const char* environment(const char* name) override;

  // Clock and console (clock.cpp).
  Seconds now() override;
  void local_time_text(Seconds when, char (&out)[local_time_size]) override;
  void local_time_iso(Seconds when, char (&out)[iso_time_size]) override;
  void write_console(const char* text, std::size_t size) override;
  void linger(unsigned milliseconds) override;

  // The process (process_info.cpp).
  long process_id() override;
  bool privileged() override;
  bool default_drive_map() override { return default_map_; }
  void error_text(const HostError& error, char* out, std::size_t size) override;
  bool owned_by_another_account(const HostError& error, unsigned long& owner,
                                unsigned long& group) override;

 protected:
  // Drives and lookup (drives.cpp).
  bool find_name(const char* host_dir, const char* name, EntryKind kind, char* found,
                 std::size_t size) override;
  bool enter_host_directory(const char* host_dir) override;
  HostError directory_error(const char* host_dir) override;

 private:
  HostError append_line_unlocked(FileHandle file, const char* line, std::size_t size);
  struct Replacement {
    FileHandle file = no_file;
    int temp_slot = -1;
    HeldPlace place;  // the directory and name of the file replaced
    ReplacementFile made;
    // Bytes written, and those whose writeback was started.
    std::uint64_t written = 0;
    std::uint64_t flushed = 0;
    // The place as the run named it, for the name cache once it is there.
    char dir_key[NameCache::directory_size];
    char name[host_name_size];
  };
  // Out of descriptors (error EMFILE or ENFILE): the walks held give theirs
  // back, and true tells the caller to try once more, keeping nothing of
  // that walk. False for any other
  // error, or when nothing was held.
  bool free_descriptors(int error);
  // open_regular at place under its rule, tried once more out of
  // descriptors (that walk keeps nothing).
  int open_place(const Place& place, OpenFor purpose, mode_t create_mode);
  void map_from_setting(const char* drive_map);
  void make_link_rules();
  // The rule for a place: found inside a mapped drive's root, links must
  // also lead into one; a host path given by an option or a variable, or
  // one outside every drive, follows the ownership rule alone.
  const LinkRule& rule_for(const Place& place) const;
  const LinkRule& rule_for(const char* path, bool given_host_path) const;
  // A link on the way to path refused by the rule, as an untrusted error.
  HostError refused_link(const char* path);
  Replacement* replacement(FileHandle file);
  void remember(FileHandle file);
  void drop(Replacement* r);
  void sweep_once(const HeldPlace& place);
  // The directories synced since the last commit into them, and how that
  // went.
  struct Synced {
    dev_t dev;
    ino_t ino;
    HostError error;
  };
  static constexpr int synced_slots = temp_file_slots * 2;
  Synced* synced(dev_t dev, ino_t ino);
  void forget_synced(const HeldPlace& place);
  // The run made the file at place, or name in the directory of key
  // (drives.cpp).
  void note_created(const Place& place);
  void note_created(const char* key, const char* name);
  static bool key_of(const Place& place, char (&key)[NameCache::directory_size]);

  // Why the host found programs untrusted, for error_text: the code of a
  // HostError::untrusted is its slot here (the oldest is reused).
  static constexpr int distrust_slots = 8;
  HostError untrusted(const TrustFailure& failure);
  // trusted_program, and (execute) may_execute's test of the file itself.
  HostError check_program(const Place& program, bool execute);
  // The "#!" interpreter of the executable file name in directory (shown
  // as path), the depth-th on the way from program, and its own in turn, up
  // to max_interpreters: each one trusted and executable, named by an
  // absolute path, and not env. none for a file that is no script (or
  // cannot be read, so that no interpreter could read it either).
  HostError check_interpreter(int directory, const char* name, const char* path,
                              const char* program, int depth);
  void make_account();

  // How much of a replacement is written before its writeback starts.
  static constexpr std::uint64_t writeback_stretch = 8u << 20;
  Replacement replacements_[temp_file_slots];
  TrustFailure distrusts_[distrust_slots];
  int next_distrust_ = 0;
  // The groups the running account is in (the effective one first); more
  // than this many are not looked at, so their write is not trusted.
  static constexpr int group_slots = 64;
  gid_t groups_[group_slots] = {};
  RunningAccount account_;
  FileHandle open_files_[temp_file_slots * 2];
  mode_t new_file_mode_ = 0666;
  uid_t user_ = 0;
  const char* roots_[drive_count] = {};
  LinkRule drive_rule_;
  LinkRule owner_rule_;
  // The directories of earlier places, held for the next walks; forgotten
  // before a program starts.
  WalkCache walks_;
  // The names learnt in directories, for the lookups that follow; forgotten
  // with the walks.
  NameCache names_;
  // The directories swept of stale temporary files in this run.
  struct Swept {
    dev_t dev;
    ino_t ino;
  };
  Swept swept_[temp_file_slots] = {};
  int swept_count_ = 0;
  Synced synced_[synced_slots] = {};
  int synced_count_ = 0;
  // The host directory last entered by chdir ("" when not known); written
  // before it is read.
  char entered_[host_path_size];
  bool default_map_ = false;
  // The serial bridge while one is open: the listener, and the sealed
  // memory file of its configuration (close-on-exec; the runner alone
  // inherits it).
  int bridge_listener_ = -1;
  int bridge_diag_ = -1;  // the sock_diag socket for the relay's peer check
  int bridge_config_ = -1;
  // How long the runner has after a hang-up, and again after SIGTERM.
  int bridge_grace_ms_ = 5000;
};

// The host-neutral kind of an errno value.
HostError host_error_from_errno(int error);

}  // namespace zentu
