// In-memory host for unit tests: a tree of directories and files under host
// paths, drives mapped onto it, a settable clock, recorded launches, captured
// console output, and a process end that throws instead of exiting.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/drive_host.hpp"

namespace zentu {

struct FakeExit {
  int code;
};

class FakeHost final : public DriveHost {
 public:
  FakeHost();

  // Tree set-up, with '/'-separated absolute host paths.
  void add_dir(const std::string& path);
  void add_file(const std::string& path, const std::string& bytes, Seconds mtime = 0);
  bool has_file(const std::string& path) const { return files_.count(path) != 0; }
  const std::string& file(const std::string& path) const { return files_.at(path).bytes; }
  void remove_dir(const std::string& path) { dirs_.erase(path); }
  void map(int drive, const std::string& root) { map_drive(drive, root.c_str()); }
  void start(int drive, const std::string& relative) { start_on(drive, relative.c_str()); }
  void problem(const std::string& line) { set_problem(line.c_str()); }
  std::string working() const { return working_directory(); }

  Seconds clock = 1'000'000'000;
  std::string console;
  struct Launch {
    std::string dos_path;
    std::string tail;
  };
  std::vector<Launch> launches;
  bool fail_writes = false;
  // Called in place of running a program, to play the game's part.
  void (*on_launch)(FakeHost&) = nullptr;

  bool start_and_wait(const char* dos_path, const char* tail) override;
  Seconds now() override { return clock; }
  bool modified_time(const char* name, Seconds* out) override;
  void local_time_text(Seconds when, char out[26]) override;
  FileHandle open_read(const char* name) override;
  long read(FileHandle file, char* buf, std::size_t size) override;
  FileHandle open_append(const char* name) override;
  FileHandle open_replacement(const char* name) override;
  bool write(FileHandle file, const char* buf, std::size_t size) override;
  bool commit_replacement(FileHandle file) override;
  void discard_replacement(FileHandle file) override;
  void close(FileHandle file) override;
  void write_console(const char* text, std::size_t size) override;
  [[noreturn]] void exit_process(int code) override;

  int open_files() const { return static_cast<int>(open_.size()); }

 protected:
  bool find_entry(const char* host_dir, const char* name, Entry kind, char* found,
                  std::size_t size) override;
  bool enter_host_directory(const char* host_dir) override;

 private:
  struct File {
    std::string bytes;
    Seconds mtime = 0;
  };
  struct Open {
    std::string path;
    std::string pending;  // replacement contents
    std::size_t offset = 0;
    enum { reading, appending, replacing } mode = reading;
  };
  std::map<std::string, File> files_;
  std::map<std::string, bool> dirs_;
  std::map<int, Open> open_;
  int next_handle_ = 3;
};

}  // namespace zentu
