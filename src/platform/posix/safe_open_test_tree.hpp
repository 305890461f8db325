// The tree the tests of the walk, the safe open and the replacement share:
// a real directory tree under /tmp in which <root>/c is the one mapped
// drive and <root>/outside lies outside it. Links owned by another user
// need root (lchown); those cases are skipped otherwise.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/replacement.hpp"
#include "platform/posix/safe_open.hpp"

namespace zentu {
namespace safe_open_testing {

constexpr uid_t nobody = 65534;

inline int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

inline std::string read_all(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char buf[256];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// <root>/c is the one mapped drive, <root>/outside lies outside it.
class SafeOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zentu-safe-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    char real[4096];
    ASSERT_NE(::realpath(name, real), nullptr);
    root_ = real;
    drive_ = root_ + "/c";
    ASSERT_EQ(::mkdir(drive_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((drive_ + "/BULL").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((root_ + "/outside").c_str(), 0700), 0);
    write(drive_ + "/BULL/INFO.TXT", "inside\n");
    write(root_ + "/outside/secret", "secret\n");
    roots_[0] = drive_.c_str();
    mapped_ = LinkRule{::geteuid(), roots_, 1};
    owner_only_ = LinkRule{::geteuid(), nullptr, 0};
  }
  void TearDown() override { ::nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

  static void write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  static void link(const std::string& target, const std::string& at, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    if (owner != ::geteuid()) {
      ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
    }
  }
  // The bytes read through path under rule, or "<refused>".
  static std::string read_via(const std::string& path, const LinkRule& rule) {
    int fd = open_regular(path.c_str(), OpenFor::reading, rule);
    if (fd < 0) return "<refused>";
    char buf[64];
    ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return n < 0 ? "<read error>" : std::string(buf, static_cast<std::size_t>(n));
  }
  static bool root() { return ::geteuid() == 0; }

  std::string root_;
  std::string drive_;
  const char* roots_[1] = {};
  LinkRule mapped_;
  LinkRule owner_only_;
};

}  // namespace safe_open_testing
}  // namespace zentu
