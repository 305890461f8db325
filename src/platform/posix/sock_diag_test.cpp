#include "platform/posix/sock_diag.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <vector>

namespace zentu {
namespace {

TcpEnds ends_of(std::uint16_t port, std::uint16_t peer) {
  TcpEnds e;
  e.local_address = e.remote_address = htonl(INADDR_LOOPBACK);
  e.local_port = htons(port);
  e.remote_port = htons(peer);
  return e;
}

// An answer as the kernel writes it: messages of type and body, padded.
std::vector<unsigned char> answer(std::uint16_t type, std::uint32_t seq, const void* body,
                                  std::size_t size) {
  std::vector<unsigned char> out(NLMSG_ALIGN(sizeof(nlmsghdr) + size));
  nlmsghdr h{};
  h.nlmsg_len = static_cast<std::uint32_t>(sizeof h + size);
  h.nlmsg_type = type;
  h.nlmsg_seq = seq;
  std::memcpy(out.data(), &h, sizeof h);
  std::memcpy(out.data() + sizeof h, body, size);
  return out;
}

TEST(SockDiag, ReadsTheEntryOfThatVerySocket) {
  const TcpEnds ends = ends_of(41202, 40000);
  inet_diag_msg entry{};
  entry.idiag_family = AF_INET;
  entry.idiag_state = 1;
  entry.id.idiag_src[0] = ends.local_address;
  entry.id.idiag_sport = ends.local_port;
  entry.id.idiag_dst[0] = ends.remote_address;
  entry.id.idiag_dport = ends.remote_port;
  entry.idiag_uid = 65534;
  entry.idiag_inode = 54321;
  const std::vector<unsigned char> found = answer(SOCK_DIAG_BY_FAMILY, 7, &entry, sizeof entry);
  SocketOwner owner;
  int code = -1;
  ASSERT_EQ(read_diag_reply(found.data(), found.size(), 7, ends, owner, code), DiagAnswer::found);
  EXPECT_EQ(owner.uid, 65534u);
  EXPECT_EQ(owner.inode, 54321u);
  EXPECT_EQ(owner.state, 1);
  // Both sides of the entry's size: one byte short reads as no answer.
  EXPECT_EQ(read_diag_reply(found.data(), sizeof(nlmsghdr) + sizeof entry, 7, ends, owner, code),
            DiagAnswer::found);
  EXPECT_EQ(
      read_diag_reply(found.data(), sizeof(nlmsghdr) + sizeof entry - 1, 7, ends, owner, code),
      DiagAnswer::failed);
  // Another question's answer, or another socket's entry (a listener's), is not it.
  EXPECT_EQ(read_diag_reply(found.data(), found.size(), 8, ends, owner, code), DiagAnswer::failed);
  EXPECT_EQ(read_diag_reply(found.data(), found.size(), 7, ends_of(41203, 40000), owner, code),
            DiagAnswer::not_found);
  // The kernel's error: not found, or another reason.
  nlmsgerr error{};
  error.error = -ENOENT;
  const std::vector<unsigned char> missing = answer(NLMSG_ERROR, 7, &error, sizeof error);
  EXPECT_EQ(read_diag_reply(missing.data(), missing.size(), 7, ends, owner, code),
            DiagAnswer::not_found);
  error.error = -EPERM;
  const std::vector<unsigned char> denied = answer(NLMSG_ERROR, 7, &error, sizeof error);
  EXPECT_EQ(read_diag_reply(denied.data(), denied.size(), 7, ends, owner, code),
            DiagAnswer::failed);
  EXPECT_EQ(code, EPERM);
  // A number that is no -errno (the most negative int cannot be negated).
  for (const int bogus : {1, -4096, std::numeric_limits<int>::min()}) {
    error.error = bogus;
    const std::vector<unsigned char> odd = answer(NLMSG_ERROR, 7, &error, sizeof error);
    EXPECT_EQ(read_diag_reply(odd.data(), odd.size(), 7, ends, owner, code), DiagAnswer::failed);
    EXPECT_EQ(code, EPROTO) << bogus;
  }
  // A length beyond the bytes given.
  std::vector<unsigned char> cut = found;
  cut[0] = 0xff;
  EXPECT_EQ(read_diag_reply(cut.data(), cut.size(), 7, ends, owner, code), DiagAnswer::failed);
}

TEST(SockDiag, AsksLinuxWhoseAConnectionIs) {
  // A connection of this process's: the connecting end is its uid's with
  // an inode; once closed and gone to TIME_WAIT, inode 0.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  sockaddr_in peer{};
  n = sizeof peer;
  ::getpeername(server, reinterpret_cast<sockaddr*>(&peer), &n);
  TcpEnds ends;
  ends.local_address = peer.sin_addr.s_addr;
  ends.local_port = peer.sin_port;
  ends.remote_address = a.sin_addr.s_addr;
  ends.remote_port = a.sin_port;
  SockDiag diag;
  SocketOwner owner;
  int code = 0;
  ASSERT_EQ(diag.ask(ends, owner, code), DiagAnswer::found) << code;
  EXPECT_EQ(owner.uid, ::geteuid());
  EXPECT_NE(owner.inode, 0u);
  ::close(client);
  ::close(server);
  ASSERT_EQ(diag.ask(ends, owner, code), DiagAnswer::found) << code;
  EXPECT_EQ(owner.inode, 0u);
  ends.local_port = htons(1);  // no such socket
  EXPECT_EQ(diag.ask(ends, owner, code), DiagAnswer::not_found);
  ::close(listener);
}

}  // namespace
}  // namespace zentu
