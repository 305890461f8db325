// The POSIX serial bridge's configuration: a sealed memory file named by
// /proc/self/fd/N, that no directory holds.
#include "platform/serial_bridge.hpp"

#include <cerrno>

#include "platform/dosbox_serial_config.hpp"
#include "platform/posix/test_tree.hpp"

namespace zentu {
namespace {

using PosixSerialBridge = PosixHostTest;

TEST_F(PosixSerialBridge, ConfigurationIsASealedFileNamedThroughProc) {
  PosixHost& host = start_in_bbs();
  SerialBridge bridge;
  ASSERT_FALSE(host.open_serial_bridge(bridge).failed());
  ASSERT_TRUE(bridge.open);
  int fd = -1;
  char rest = 0;
  ASSERT_EQ(std::sscanf(bridge.config_path, "/proc/self/fd/%d%c", &fd, &rest), 1)
      << bridge.config_path;
  EXPECT_GT(fd, STDERR_FILENO);
  EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "inherited by the runner only";
  EXPECT_EQ(::fcntl(fd, F_GET_SEALS), F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
  // Read by its name, as the runner reads it; never to be changed.
  char expected[dosbox_serial_config_size];
  const std::size_t n = dosbox_serial_config(bridge.port, expected);
  std::ifstream in(bridge.config_path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, std::string(expected, n));
  const int writer = ::open(bridge.config_path, O_WRONLY | O_CLOEXEC);
  if (writer >= 0) {
    EXPECT_EQ(::write(writer, "[autoexec]\n", 11), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(::ftruncate(writer, 0), 0);
    ::close(writer);
  }
  EXPECT_NE(::fcntl(fd, F_ADD_SEALS, 0), 0) << "no seal can be changed";
  host.close_serial_bridge(bridge);
  EXPECT_FALSE(bridge.open);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "closed with the bridge";
}

}  // namespace
}  // namespace zentu
