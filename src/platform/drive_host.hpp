// DOS drives over a host file tree: 26 drive slots, each mapped to a host
// directory with its own current directory, and the DOS rules for changing
// directory and finding names case-blind. The POSIX host and the in-memory
// fake share this logic and differ only in how they list and enter
// directories.
#pragma once

#include <cstddef>

#include "platform/drive_map.hpp"
#include "platform/host.hpp"
#include "text/drive_letter.hpp"

namespace zentu {

class DriveHost : public Host {
 public:
  int current_drive() override;
  void select_drive(int drive) override;
  bool current_directory(char* out, std::size_t size) override;
  bool change_directory(const char* dos_path) override;
  HostError explain_directory(const char* dos_path, char* tried, std::size_t size) override;
  const char* drive_map_problem() override;
  bool find_directory(const char* dos_directory, HostDirectory& out) override;
  bool find_entry(const HostDirectory& dir, const char* name, EntryKind kind, Place& out) override;
  bool place_as_given(const HostDirectory& dir, const char* name, Place& out) override;
  // Every name a path can give is a name here (POSIX and the fake host).
  HostError check_name(std::string_view) override { return {}; }
  HostError last_failure() override { return failure_; }
  const char* privileged_default_map_warning() override {
    return "running as root with the whole host as drive C:";
  }
  const char* privileged_runner_warning(const char* const* argv, std::size_t count) override;
  bool return_to(const HostDirectory& dir) override;
  bool host_file_place(const char* host_path, Place& out) override;
  bool find_command(const char* word, Place& out) override;

 protected:
  DriveHost();

  // Set-up, by the concrete host before the run starts.
  // root: absolute host path of the drive's root, without a final '/' ("" is
  // the host's root).
  void map_drive(int drive, const char* root);
  void unmap_all();
  bool is_mapped(int drive) const;
  const char* drive_root(int drive) const;
  void set_problem(const char* line);
  // The drive the run starts on and its directory below the root,
  // components joined by '/', "" at the root.
  void start_on(int drive, const char* relative);
  // Starts on the mapped drive whose root holds host_dir with the most path
  // components, in its directory below that root; the roots compared with
  // ASCII case ignored when the host's names ignore it. False (nothing
  // changed) when no mapped drive holds host_dir.
  bool start_in(const char* host_dir, bool ignore_case);
  // The host's working directory while no drive is current; bare names are
  // found there, but the current directory cannot be read.
  void start_outside_drives(const char* host_dir);

  // Concrete host services.
  // The entry of host_dir named exactly name, else the first one in byte
  // order whose name equals it ignoring ASCII case, of the given kind;
  // its name goes to found.
  virtual bool find_name(const char* host_dir, const char* name, EntryKind kind, char* found,
                         std::size_t size) = 0;
  // Moves the host's working directory; false when that is impossible.
  virtual bool enter_host_directory(const char* host_dir) = 0;
  // Why host_dir cannot be found or entered (missing, not_a_file, denied,
  // with the system's code); none when nothing is known against it.
  virtual HostError directory_error(const char* host_dir) {
    (void)host_dir;
    return {HostError::missing, 0};
  }

  // A commit failed, and why (last_failure()).
  void note_failure(const HostError& why) { failure_ = why; }

  // Host path of the working directory (the current drive's directory).
  const char* working_directory() const { return working_; }

 private:
  bool resolve(const char* dos_path, int* drive, char* relative);
  bool build_working();
  static bool place_in(const HostDirectory& dir, const char* name, Place& out);

  // The paths are large and mostly unused (a run maps a drive or two): they
  // are not cleared on construction, and each is written before it is read
  // (a drive's when it is mapped, the working directory's and the problem
  // line's first bytes by the constructor).
  struct Drive {
    char root[host_path_size];
    char relative[host_path_size];
  };
  bool mapped_[drive_count + 1] = {};
  int current_ = 0;
  Drive drives_[drive_count + 1];
  char working_[host_path_size];
  char problem_[drive_map_problem_size];
  HostError failure_{HostError::other, 0};
};

}  // namespace zentu
