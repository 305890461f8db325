// Tests of the directory reader in a real directory under /tmp.
#include "platform/posix/directory_reader.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

namespace zentu {
namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

class DirectoryReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zentu-list-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { ::nftw(dir_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }
  void make_file(const std::string& name) {
    const int fd = ::open((dir_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  // Every entry read, with its type.
  std::map<std::string, DirectoryReader::Type> read_all(bool* failed) {
    std::map<std::string, DirectoryReader::Type> seen;
    const int fd = open_for_listing(AT_FDCWD, dir_.c_str());
    EXPECT_GE(fd, 0);
    DirectoryReader reader(fd);
    DirectoryReader::Entry e;
    while (reader.next(&e)) EXPECT_TRUE(seen.emplace(e.name, e.type).second) << e.name;
    *failed = reader.failed();
    ::close(fd);
    return seen;
  }
  std::string dir_;
};

TEST_F(DirectoryReaderTest, TellsEachKindAndSkipsTheDots) {
  make_file("FILE.TXT");
  ASSERT_EQ(::mkdir((dir_ + "/SUB").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("FILE.TXT", (dir_ + "/LINK").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir_ + "/FIFO").c_str(), 0644), 0);
  bool failed = true;
  const auto seen = read_all(&failed);
  EXPECT_FALSE(failed);
  using T = DirectoryReader::Type;
  // A file system may leave the type untold; the ones here tell it.
  const std::map<std::string, T> expected = {
      {"FILE.TXT", T::file}, {"SUB", T::directory}, {"LINK", T::link}, {"FIFO", T::other}};
  EXPECT_EQ(seen, expected);
}

// Names of 13 bytes take 40 bytes each in the kernel's records, so about
// 200 fill one buffer: counts on both sides of one and of two buffers.
TEST_F(DirectoryReaderTest, EveryEntryOnceAcrossBufferBoundaries) {
  int made = 0;
  for (int count : {0, 1, 150, 203, 204, 205, 408, 409, 1000}) {
    for (; made < count; ++made) {
      char name[16];
      std::snprintf(name, sizeof name, "N%012d", made);
      make_file(name);
    }
    bool failed = true;
    const auto seen = read_all(&failed);
    EXPECT_FALSE(failed) << count;
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "N%012d", i);
      EXPECT_EQ(seen.count(name), 1u) << name;
    }
  }
}

TEST_F(DirectoryReaderTest, ADescriptorThatIsNoDirectoryFails) {
  make_file("FILE.TXT");
  EXPECT_EQ(open_for_listing(AT_FDCWD, (dir_ + "/FILE.TXT").c_str()), -1);
  const int fd = ::open((dir_ + "/FILE.TXT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  DirectoryReader reader(fd);
  DirectoryReader::Entry e;
  EXPECT_FALSE(reader.next(&e));
  EXPECT_TRUE(reader.failed());
  EXPECT_FALSE(reader.next(&e));
  ::close(fd);
}

}  // namespace
}  // namespace zentu
