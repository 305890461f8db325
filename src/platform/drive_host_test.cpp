/*
 * Tests the drive logic through FakeHost, whose directories, mapped drives and starting place each
 * test sets up itself. One test builds the host over filled memory and goes from no drive at all
 * to a mapped and changed directory. The other checks which host path explain_directory reports
 * for paths that fail at different points.
 */
#include "platform/drive_host.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/fake/host.hpp"

namespace zentu {
namespace {

// The drive model leaves its large paths uncleared on construction: built
// over memory full of stale bytes, it behaves as one built over zeros.
TEST(DriveHost, NothingDependsOnClearedMemory) {
  for (int stale : {0x00, 0xa5, 0xff}) {
    struct Storage {
      // Placement new needs storage aligned for FakeHost, which a plain byte array does not
      // promise.
      alignas(FakeHost) unsigned char bytes[sizeof(FakeHost)];
    };
    auto storage = std::make_unique<Storage>();
    std::memset(storage->bytes, stale, sizeof storage->bytes);
    FakeHost& host = *new (storage->bytes) FakeHost;
    host.add_dir("/c/kdv");
    char dir[host_path_size];
    HostDirectory found;
    // Before a drive is mapped, each query must fail from the constructor's few written bytes and
    // flags, without reading a stale path.
    EXPECT_EQ(host.current_drive(), 0) << stale;
    EXPECT_FALSE(host.current_directory(dir, sizeof dir));
    EXPECT_EQ(host.drive_map_problem(), nullptr);
    EXPECT_FALSE(host.find_directory("", found));
    for (const char* path : {"C:\\", "D:\\", "Z:\\KDV"})
      EXPECT_FALSE(host.change_directory(path)) << path;
    host.map(3, "/c");
    host.start(3, "");
    ASSERT_TRUE(host.current_directory(dir, sizeof dir));
    EXPECT_STREQ(dir, "C:\\");
    EXPECT_EQ(host.working(), "/c");
    EXPECT_FALSE(host.change_directory("D:\\"));
    ASSERT_TRUE(host.change_directory("kdv"));
    ASSERT_TRUE(host.current_directory(dir, sizeof dir));
    // The directory was asked for as "kdv", the name in the tree; the next lookup asks for "KDV"
    // and must still give the host's spelling.
    EXPECT_STREQ(dir, "C:\\kdv");
    ASSERT_TRUE(host.find_directory("C:\\KDV", found));
    EXPECT_STREQ(found.path, "/c/kdv");
    // The storage frees only its bytes, so the object built in it must be destroyed by hand.
    host.~FakeHost();
  }
}

TEST(DriveHost, ExplainDirectoryNamesTheHostDirectoryTried) {
  FakeHost host;
  host.map(3, "/c");
  host.add_dir("/c/BBS/Node1");
  host.add_file("/c/BBS/README", "text");
  host.start(3, "BBS");
  // The run starts in BBS, so the first ".." of "..\.." reaches the root and the second is refused
  // there, with "/c" as the path tried.
  struct Case {
    const char* dos_path;
    const char* tried;
    HostError::Kind why;
  } cases[] = {
      {"C:\\BBS\\NODE1\\GONE", "/c/BBS/Node1/GONE", HostError::missing},  // found case-blind
      {"NODE1\\X\\Y", "/c/BBS/Node1/X", HostError::missing},              // from the current one
      {"\\BBS\\README\\SUB", "/c/BBS/README", HostError::missing},        // a file on the way
      {"..\\..", "/c", HostError::missing},                               // above the root
      {"D:\\KDV", "", HostError::missing},                                // an unmapped drive
      {"C:\\BBS\\NODE1", "/c/BBS/Node1", HostError::none},                // there
  };
  for (const Case& c : cases) {
    char tried[host_path_size];
    const HostError e = host.explain_directory(c.dos_path, tried, sizeof tried);
    EXPECT_STREQ(tried, c.tried) << c.dos_path;
    EXPECT_EQ(e.kind, c.why) << c.dos_path;
  }
  // "/c/BBS/GONE" cannot fit in 4 bytes, yet the reason must still be reported.
  char small[4];
  const HostError e = host.explain_directory("C:\\BBS\\GONE", small, sizeof small);
  EXPECT_EQ(e.kind, HostError::missing);
  EXPECT_STREQ(small, "") << "a host path that does not fit is not cut";
}

}  // namespace
}  // namespace zentu
