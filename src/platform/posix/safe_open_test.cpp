// The safe open in a real tree: regular files only, no open that blocks,
// no pseudo file, no hard link another account can have made.
#include "platform/posix/safe_open.hpp"

#include "platform/posix/safe_open_test_tree.hpp"

namespace zentu {
namespace {

using namespace safe_open_testing;

TEST_F(SafeOpenTest, OnlyRegularFilesOpenAndNoneBlocks) {
  const std::string fifo = drive_ + "/BULL/FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const std::string sock = drive_ + "/BULL/SOCK";
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(s, 1), 0);

  EXPECT_EQ(read_via(drive_ + "/BULL/INFO.TXT", mapped_), "inside\n");
  for (const std::string& p :
       {fifo, sock, drive_ + "/BULL", std::string("/dev/null"), drive_ + "/BULL/MISSING"}) {
    EXPECT_EQ(open_regular(p.c_str(), OpenFor::reading, owner_only_), -1) << p;
    if (p != drive_ + "/BULL/MISSING") {
      EXPECT_EQ(open_regular(p.c_str(), OpenFor::appending, owner_only_), -1) << p;
    }
  }
  ::close(s);
}

TEST(PseudoFileSystems, KernelInterfacesAreNoData) {
#ifdef __linux__
  // The kernel's magic numbers (linux/magic.h, or the file system's own).
  struct Case {
    const char* name;
    unsigned long type;
    bool pseudo;
  } cases[] = {
      {"proc", 0x9fa0, true},          {"sysfs", 0x62656572, true},
      {"nfsd", 0x6e667364, true},      {"rpc_pipefs", 0x67596969, true},
      {"mqueue", 0x19800202, true},    {"hugetlbfs", 0x958458f6, true},
      {"functionfs", 0xa647361, true}, {"ext4", 0xef53, false},
      {"tmpfs", 0x01021994, false},    {"xfs", 0x58465342, false},
      {"btrfs", 0x9123683e, false},    {"nfs", 0x6969, false},
  };
  for (const Case& c : cases) EXPECT_EQ(pseudo_file_system_type(c.type), c.pseudo) << c.name;
#else
  EXPECT_FALSE(pseudo_file_system_type(0x9fa0));
#endif
}

TEST_F(SafeOpenTest, AppendingCreatesAMissingFileAndTheDescriptorBlocks) {
  const std::string note = drive_ + "/BULL/NOTE.TXT";
  int fd = open_regular(note.c_str(), OpenFor::appending, mapped_);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ASSERT_EQ(::write(fd, "one\n", 4), 4);
  ::close(fd);
  fd = open_regular(note.c_str(), OpenFor::appending, mapped_);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "two\n", 4), 4);
  ::close(fd);
  EXPECT_EQ(read_all(note), "one\ntwo\n");
}

TEST_F(SafeOpenTest, FilesOfPseudoFileSystemsAreNotRegular) {
  for (const char* path : {"/proc/self/comm", "/sys/kernel/uevent_seqnum"}) {
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) continue;  // not mounted here
    errno = 0;
    EXPECT_EQ(open_regular(path, OpenFor::reading, owner_only_), -1) << path;
    EXPECT_EQ(errno, ENXIO) << path;
    EXPECT_EQ(open_regular(path, OpenFor::appending, owner_only_), -1) << path;
  }
}

// A second link to a file opens when no other account can have made it.
TEST_F(SafeOpenTest, HardLinksOpenOnlyWhenNoOtherAccountCanHaveMadeThem) {
  // BULL may be written by every account; <root> by the running user alone.
  const std::string mine = root_ + "/mine";
  write(mine, "mine\n");
  ASSERT_EQ(::link(mine.c_str(), (root_ + "/second").c_str()), 0);
  EXPECT_EQ(read_via(root_ + "/second", owner_only_), "mine\n");
  ASSERT_EQ(::chmod((drive_ + "/BULL").c_str(), 0777), 0);
  ASSERT_EQ(::link(mine.c_str(), (drive_ + "/BULL/third").c_str()), 0);
  // Root's own file in a directory others may write could be their link.
  EXPECT_EQ(read_via(drive_ + "/BULL/third", owner_only_), root() ? "<refused>" : "mine\n");
  if (!root()) return;
  const std::string theirs = root_ + "/theirs";
  write(theirs, "theirs\n");
  ASSERT_EQ(::chown(theirs.c_str(), nobody, nobody), 0);
  EXPECT_EQ(read_via(theirs, owner_only_), "theirs\n");  // one link
  ASSERT_EQ(::link(theirs.c_str(), (root_ + "/their-second").c_str()), 0);
  errno = 0;
  EXPECT_EQ(read_via(theirs, owner_only_), "<refused>");
  EXPECT_EQ(errno, EMLINK);
}

// Every directory a program's walk holds and the program itself must be
// trusted; the failure names the first component that is not.

}  // namespace
}  // namespace zentu
