/*
 * Checks the text parser for /proc/net/tcp lines on fixed strings, so no socket is opened and the
 * results do not depend on the machine. Sample lines go through parse_tcp_line, and the entries it
 * fills are then compared field by field or handed to is_connection. A last table holds lines that
 * must be refused, several of them one step past a limit the samples just meet.
 */
#include "platform/posix/proc_net_tcp.hpp"

#include <gtest/gtest.h>

namespace zentu {
namespace {

// Lines as Linux writes them: the heading, a listener on 127.0.0.1:40000,
// both ends of a connection to it from port 41202, and one of another uid.
constexpr const char* heading =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode";
constexpr const char* listener =
    "   0: 0100007F:9C40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "1045 1 00000000f67ab43a 100 0 0 10 0";
constexpr const char* client =
    "   1: 0100007F:A0F2 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "54321 1 0000000000000000 20 4 30 10 -1";
// The same connection as client with the two endpoints swapped, and an inode of its own: picking
// the wrong line would name the wrong socket.
constexpr const char* server =
    "  12: 0100007F:9C40 0100007F:A0F2 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "54322 1 0000000000000000 20 4 30 10 -1";
// The uid and inode are the largest that fit 32 and 64 bits. Before the uid's last digit the value
// is 429496729, which equals (4294967295 - 5) / 10, so the digit is still accepted.
constexpr const char* other =
    "  13: 0100007F:A0F3 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 4294967295 0 "
    "18446744073709551615 1 0000000000000000 20 4 30 10 -1";

constexpr std::uint32_t loopback = 0x0100007Fu;  // 127.0.0.1 as s_addr on a little-endian host

TEST(ProcNetTcp, ReadsEveryField) {
  TcpEntry e;
  ASSERT_TRUE(parse_tcp_line(client, e));
  EXPECT_EQ(e.local_address, loopback);
  EXPECT_EQ(e.local_port, 0xA0F2);
  EXPECT_EQ(e.remote_address, loopback);
  EXPECT_EQ(e.remote_port, 40000);
  EXPECT_EQ(e.state, 1);
  EXPECT_EQ(e.uid, 1000u);
  EXPECT_EQ(e.inode, 54321u);
  ASSERT_TRUE(parse_tcp_line(other, e));
  EXPECT_EQ(e.uid, 4294967295u);
  EXPECT_EQ(e.inode, 18446744073709551615u);
  ASSERT_TRUE(parse_tcp_line(listener, e));
  EXPECT_EQ(e.state, 0x0A);
  // A listener has no peer, yet its all-zero remote end parses: choosing by state is left to the
  // caller.
  EXPECT_EQ(e.remote_port, 0);
}

TEST(ProcNetTcp, TellsTheClientsEndFromTheServers) {
  TcpEntry c;
  TcpEntry s;
  ASSERT_TRUE(parse_tcp_line(client, c));
  ASSERT_TRUE(parse_tcp_line(server, s));
  EXPECT_TRUE(is_connection(c, loopback, 0xA0F2, loopback, 40000));
  // Fails on the local port already, 40000 against 41202.
  EXPECT_FALSE(is_connection(s, loopback, 0xA0F2, loopback, 40000));
  EXPECT_TRUE(is_connection(s, loopback, 40000, loopback, 0xA0F2));
  EXPECT_FALSE(is_connection(c, loopback + 1, 0xA0F2, loopback, 40000));
}

TEST(ProcNetTcp, RefusesWhatDoesNotReadAsALine) {
  // The heading fails because "sl" lacks the colon, "   1:" because the first endpoint is empty,
  // and the short port because 12 characters are not 13.
  const char* bad[] = {
      heading,
      "",
      "   1:",
      // A field short or long, a digit that is none, a missing colon.
      "   1: 0100007F:A0F 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 1000 0 5",
      "   1: 0100007F:A0F2 0100007F:9C400 01 00000000:00000000 00:00000000 00000000 1000 0 5",
      "   1: 0100007G:A0F2 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 1000 0 5",
      "   1: 0100007F-A0F2 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 1000 0 5",
      "   x: 0100007F:A0F2 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 1000 0 5",
      // uid beyond 32 bits, inode beyond 64 bits, inode missing.
      "   1: 0100007F:A0F2 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 4294967296 0 5",
      "   1: 0100007F:A0F2 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 1000 0 "
      "18446744073709551616",
      "   1: 0100007F:A0F2 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 1000 0",
  };
  for (const char* line : bad) {
    TcpEntry e;
    EXPECT_FALSE(parse_tcp_line(line, e)) << line;
  }
}

}  // namespace
}  // namespace zentu
