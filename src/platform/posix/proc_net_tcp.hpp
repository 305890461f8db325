// Lines of Linux's /proc/net/tcp: which socket a TCP connection is, and
// whose. A line reads
//   "  12: 0100007F:9C40 0100007F:A0F2 01 00000000:00000000 00:00000000 00000000  1000 0 54321 ..."
// (slot, local address:port, remote address:port, state, queues, timer,
// retransmits, uid, timeout, inode, more). Addresses are the 32-bit value as
// the kernel holds it (network order read as a host word), in hex, ports in
// hex. Pure text work: the reading is the caller's.
#pragma once

#include <cstdint>
#include <string_view>

namespace zentu {

struct TcpEntry {
  std::uint32_t local_address = 0;  // as in sockaddr_in.sin_addr.s_addr
  std::uint16_t local_port = 0;
  std::uint32_t remote_address = 0;
  std::uint16_t remote_port = 0;
  std::uint8_t state = 0;  // 01: established
  std::uint32_t uid = 0;
  std::uint64_t inode = 0;
};

// One line, without its line end; false for the heading and for a line that
// does not read as above.
bool parse_tcp_line(std::string_view line, TcpEntry& out);

// Whether entry is the socket whose own end is (address, port) and whose
// other end is (peer_address, peer_port).
bool is_connection(const TcpEntry& entry, std::uint32_t address, std::uint16_t port,
                   std::uint32_t peer_address, std::uint16_t peer_port);

}  // namespace zentu
