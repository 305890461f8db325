// Tests of the temporary-file names, their locks and the sweep, in a real
// directory under /tmp.
#include "platform/posix/temp_files.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace zentu {
namespace {

// Checks the name rule and the age limit as plain functions, then runs the sweep over files whose
// modification times are set by hand. Each sweep test gets a fresh directory, a descriptor on it
// and one clock reading, which serves both to age the files and as the sweep's present time, so a
// slow run cannot push a file over the limit. Cleanup walks the tree depth first, because a
// directory can be removed only once it is empty.
int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// The short names also check that matching stops at the terminator: ".zent" already fails at index
// 5, where '\0' meets 'u', so nothing past its end is read.
TEST(TempFileNames, PrefixAndExactlySixLettersOrDigits) {
  struct Case {
    const char* name;
    bool temp;      // as the sweep takes it: the prefix exactly as written
    bool any_case;  // as a case-blind lookup would take it
  } cases[] = {
      {".zentu-a1B2c3", true, true},    {".zentu-ZZZZZZ", true, true},
      {".ZENTU-ABCDEF", false, true},   {".Zentu-000000", false, true},
      {".Zentu-abcdef", false, true},   {".zentu-abcde", false, false},
      {".zentu-abcdefg", false, false}, {"zentu-abcdef", false, false},
      {".zentu-abc.ef", false, false},  {".zentu-", false, false},
      {".zentu-ab_def", false, false},  {".zent", false, false},
      {"RANKS.TXT", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_temp_file_name(c.name), c.temp) << c.name;
    EXPECT_EQ(is_temp_file_name(c.name, true), c.any_case) << c.name;
  }
}

TEST(TempFileNames, StaleAfterMoreThanSixtySeconds) {
  // The limit itself is still young: 1060 - 1000 = 60 is not more than 60, while 61 is.
  EXPECT_FALSE(is_stale_age(1000, 1060));
  EXPECT_TRUE(is_stale_age(1000, 1061));
  EXPECT_FALSE(is_stale_age(2000, 1000));  // changed later than now
}

class SweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X's in place; dir_ must be copied after the
    // call.
    char name[] = "/tmp/zentu-sweep-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    fd_ = ::open(name, O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd_, 0);
    now_ = static_cast<std::int64_t>(std::time(nullptr));
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    ::nftw(dir_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }
  void file(const char* name, std::int64_t age) {
    std::string p = dir_ + "/" + name;
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("left over", f);
    std::fclose(f);
    // Set only after fclose, as flushing the text would make the modification time current again.
    age_of(name, age);
  }
  void age_of(const char* name, std::int64_t age) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(now_ - age);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // Without the no-follow flag, aging a symlink would change its target and leave the link
    // itself young.
    ASSERT_EQ(::utimensat(fd_, name, times, AT_SYMLINK_NOFOLLOW), 0) << name;
  }
  bool exists(const char* name) {
    struct stat st;
    return ::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  std::string dir_;
  int fd_ = -1;
  std::int64_t now_ = 0;
};

TEST_F(SweepTest, RemovesOnlyStaleUnlockedTemporaryFiles) {
  file(".zentu-stale1", 120);
  file(".zentu-stale2", 61);
  file(".zentu-young1", 60);
  file(".zentu-abcde", 120);
  file("RANKS.TXT", 120);
  file(".zentu-locked", 120);
  // The sweep opens the file anew, and flock conflicts between separate opens even within one
  // process, so this descriptor stands in for another writer.
  int held = ::openat(fd_, ".zentu-locked", O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // Name and age both qualify here, so only the regular-file check keeps the directory, and
  // likewise the symlink below.
  ASSERT_EQ(::mkdirat(fd_, ".zentu-adirec", 0755), 0);
  age_of(".zentu-adirec", 120);
  ASSERT_EQ(::symlinkat("RANKS.TXT", fd_, ".zentu-link12"), 0);
  age_of(".zentu-link12", 120);

  EXPECT_EQ(sweep_stale_temp_files(fd_, now_), 2);
  EXPECT_FALSE(exists(".zentu-stale1"));
  EXPECT_FALSE(exists(".zentu-stale2"));
  for (const char* kept : {".zentu-young1", ".zentu-abcde", "RANKS.TXT", ".zentu-locked",
                           ".zentu-adirec", ".zentu-link12"})
    EXPECT_TRUE(exists(kept)) << kept;
  ::close(held);
  // Once its writer lets go, a stale file goes with the next sweep.
  EXPECT_EQ(sweep_stale_temp_files(fd_, now_), 1);
  EXPECT_FALSE(exists(".zentu-locked"));
}

TEST_F(SweepTest, AnotherAccountsTemporaryStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another account needs root";
  file(".zentu-theirs", 120);
  file(".zentu-mine00", 120);
  // Changing the owner leaves the modification time alone, so the file is still 120 seconds old
  // and only its owner spares it.
  ASSERT_EQ(::fchownat(fd_, ".zentu-theirs", 65534, 65534, AT_SYMLINK_NOFOLLOW), 0);
  ASSERT_EQ(::fchmod(fd_, 01777), 0);
  EXPECT_EQ(sweep_stale_temp_files(fd_, now_), 1);
  EXPECT_TRUE(exists(".zentu-theirs"));
  EXPECT_FALSE(exists(".zentu-mine00"));
}

TEST_F(SweepTest, TheWritersLockHoldsAgainstAnotherDescriptor) {
  file(".zentu-mine12", 0);
  int mine = ::openat(fd_, ".zentu-mine12", O_RDWR);
  ASSERT_GE(mine, 0);
  ASSERT_TRUE(lock_temp_file(mine));
  int other = ::openat(fd_, ".zentu-mine12", O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_FALSE(lock_temp_file(other));
  ::close(other);
  ::close(mine);
}

}  // namespace
}  // namespace zentu
