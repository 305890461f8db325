// For the POSIX host's tests: a real directory tree under /tmp for each
// test, and a forked child to run what may end the process.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/host.hpp"
#include "platform/posix/signals.hpp"

namespace zentu {
namespace {  // a copy in each test file

constexpr int touched_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
                                   SIGUSR2, SIGXCPU, SIGXFSZ, SIGPIPE, SIGCHLD};

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A real directory tree under /tmp for each test, the process's working
// directory, environment, umask and signal state put back afterwards.
// Drive C: is <root>/c and D: is <root>/d:
//   c/BBS/DOORS/kdv  c/BBS/Bull  c/case/{DOORS,Doors,doors}  c/case/file.txt
//   d/GAMES
class PosixHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zentu-posix-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    char real[PATH_MAX];
    ASSERT_NE(::realpath(name, real), nullptr);
    root_ = real;
    ASSERT_NE(::getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
    if (const char* v = std::getenv("ZENTU_DRIVES")) saved_drives_ = v, had_drives_ = true;
    saved_umask_ = ::umask(022);
    for (std::size_t i = 0; i < std::size(touched_signals); ++i)
      ::sigaction(touched_signals[i], nullptr, &saved_actions_[i]);
    ::sigprocmask(SIG_SETMASK, nullptr, &saved_mask_);
    for (const char* d : {"c/BBS/DOORS/kdv", "c/BBS/Bull", "c/case/DOORS", "c/case/Doors",
                          "c/case/doors", "d/GAMES"})
      make_dirs(d);
    put("c/case/file.txt", "");
  }
  void TearDown() override {
    host_.reset();
    ASSERT_EQ(::chdir(saved_cwd_), 0);
    if (had_drives_)
      ::setenv("ZENTU_DRIVES", saved_drives_.c_str(), 1);
    else
      ::unsetenv("ZENTU_DRIVES");
    ::umask(saved_umask_);
    for (std::size_t i = 0; i < std::size(touched_signals); ++i)
      ::sigaction(touched_signals[i], &saved_actions_[i], nullptr);
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    ::nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }

  std::string path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "/" + rel; }
  // '@' in text stands for the tree's root.
  std::string at(const std::string& text) const {
    std::string out;
    for (char c : text) out += c == '@' ? root_ : std::string(1, c);
    return out;
  }
  void make_dirs(const std::string& rel) {
    std::string p = root_;
    std::stringstream parts(rel);
    for (std::string part; std::getline(parts, part, '/');) {
      p += "/" + part;
      ::mkdir(p.c_str(), 0755);
    }
  }
  void put(const std::string& rel, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(path(rel), std::ios::binary) << bytes;
    ::chmod(path(rel).c_str(), mode);
  }
  std::string slurp(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& rel) const {
    struct stat st;
    return ::lstat(path(rel).c_str(), &st) == 0;
  }
  // Names of the temporary files left in the directory rel.
  std::vector<std::string> temps(const std::string& rel) const {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(path(rel).c_str())) {
      while (dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, ".zentu-", 7) == 0) out.push_back(e->d_name);
      ::closedir(d);
    }
    return out;
  }
  // A host made with ZENTU_DRIVES = drives ('@' for the root; nullptr
  // unset), started in the directory rel.
  PosixHost& start(const char* drives, const std::string& rel) {
    host_.reset();
    if (drives)
      ::setenv("ZENTU_DRIVES", at(drives).c_str(), 1);
    else
      ::unsetenv("ZENTU_DRIVES");
    EXPECT_EQ(::chdir(path(rel).c_str()), 0) << rel;
    // As main does: the signal handling, then the host from the setting and
    // the directory the run starts in.
    install_signal_handling();
    char cwd[PATH_MAX];
    host_ = std::make_unique<PosixHost>(std::getenv("ZENTU_DRIVES"), ::getcwd(cwd, sizeof cwd));
    return *host_;
  }
  PosixHost& start_in_bbs() { return start("C=@/c,D=@/d", "c/BBS"); }
  static std::string directory(Host& host) {
    char out[host_path_size];
    return host.current_directory(out, sizeof out) ? out : "(fails)";
  }
  std::string cwd() const {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return "(fails)";
    std::string s = buf;
    return s.compare(0, root_.size(), root_) == 0 ? s.substr(std::min(s.size(), root_.size() + 1))
                                                  : s;
  }
  // The place of name in the current directory: the entry found
  // case-blind, else the name as given.
  static Place here(Host& host, const char* name) {
    HostDirectory dir;
    Place place;
    EXPECT_TRUE(host.find_directory("", dir));
    if (!host.find_entry(dir, name, EntryKind::any, place)) host.place_as_given(dir, name, place);
    return place;
  }
  // An executable script that records what it was started with.
  void put_script(const std::string& rel, const std::string& body, mode_t mode = 0755) {
    put(rel, "#!/bin/sh\n" + body, mode);
  }

  std::string root_;
  std::unique_ptr<PosixHost> host_;

 private:
  char saved_cwd_[PATH_MAX];
  std::string saved_drives_;
  bool had_drives_ = false;
  mode_t saved_umask_ = 022;
  struct sigaction saved_actions_[std::size(touched_signals)];
  sigset_t saved_mask_;
};

// Runs body in a forked process, which ends with body's result as its exit
// code; answers the wait status.
template <typename Body>
int in_child(Body body) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = -1;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace
}  // namespace zentu
