#include "platform/posix/proc_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentu {
namespace {

// The ids of text fed in pieces of size bytes.
std::vector<pid_t> scan(const std::string& text, std::size_t size, bool& failed) {
  PidListScanner scanner;
  std::vector<pid_t> ids;
  pid_t pid = 0;
  for (std::size_t from = 0; from < text.size(); from += size) {
    const std::string_view chunk = std::string_view(text).substr(from, size);
    std::size_t at = 0;
    while (scanner.next(chunk, at, pid)) ids.push_back(pid);
  }
  if (scanner.end(pid)) ids.push_back(pid);
  failed = scanner.failed();
  return ids;
}

TEST(ProcText, ChildrenListsOfAnyLengthSplitAnywhere) {
  // As the kernel writes them ("12 345 "), and one without its last blank.
  std::string many;
  std::vector<pid_t> want;
  for (pid_t p = 1; p <= 300; ++p) {
    many += std::to_string(p * 13) + " ";
    want.push_back(p * 13);
  }
  for (const std::size_t size : {1u, 2u, 3u, 7u, 256u, 4096u}) {
    SCOPED_TRACE(size);
    bool failed = true;
    EXPECT_EQ(scan(many, size, failed), want);
    EXPECT_FALSE(failed);
    EXPECT_EQ(scan("12 345", size, failed), (std::vector<pid_t>{12, 345}));
    EXPECT_EQ(scan("", size, failed), std::vector<pid_t>{});
  }
  // The largest pid Linux gives reads; one more, or a byte that is no digit
  // or blank, ends the list there.
  bool failed = false;
  EXPECT_EQ(scan("4194304 ", 3, failed), (std::vector<pid_t>{4194304}));
  EXPECT_FALSE(failed);
  EXPECT_EQ(scan("7 4194305 9 ", 3, failed), (std::vector<pid_t>{7}));
  EXPECT_TRUE(failed);
  EXPECT_EQ(scan("7 x9 ", 2, failed), (std::vector<pid_t>{7}));
  EXPECT_TRUE(failed);
}

TEST(ProcText, TheParentAfterTheLastParenthesis) {
  EXPECT_EQ(stat_parent("4242 (dosbox) S 17 4242 4242 0 -1"), 17);
  EXPECT_EQ(stat_parent("4242 (a) S 9 (b) S 3 0"), 3);  // the last ')' ends comm
  EXPECT_EQ(stat_parent("4242 (x) S 4194304 1"), 4194304);
  for (const char* bad : {"", "4242 (dosbox)", "4242 (dosbox) S", "4242 (dosbox) S x 1",
                          "4242 (dosbox)S 17 1", "4242 (x) S 4194305 1"})
    EXPECT_EQ(stat_parent(bad), -1) << bad;
}

TEST(ProcText, TheFileSystemUidOfAStatus) {
  std::uint32_t uid = 0;
  EXPECT_TRUE(status_fs_uid("Name:\tdosbox\nUid:\t0\t1000\t1000\t65534\nGid:\t0\t0\t0\t0\n", uid));
  EXPECT_EQ(uid, 65534u);
  EXPECT_TRUE(status_fs_uid("Uid:\t4294967295\t4294967295\t4294967295\t4294967295", uid));
  EXPECT_EQ(uid, 4294967295u);
  for (const char* bad :
       {"", "Name:\tx\n", "Uid:\t1\t2\t3\n", "Uid:\t1\t2\t3\t4294967296\n", "XUid:\t1\t2\t3\t4\n"})
    EXPECT_FALSE(status_fs_uid(bad, uid)) << bad;
}

}  // namespace
}  // namespace zentu
