// Whose a TCP socket is, asked of Linux itself: one sock_diag query
// (NETLINK_SOCK_DIAG, inet_diag_req_v2) by the socket's exact addresses
// answers its owner's uid, its inode and its state. The request and the
// reading of the answer are pure byte work (tested and fuzzed); SockDiag
// holds the netlink socket and asks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentu {

// A TCP socket named by its own end and its other end, addresses and ports
// as they lie in sockaddr_in (network order).
struct TcpEnds {
  std::uint32_t local_address = 0;
  std::uint16_t local_port = 0;
  std::uint32_t remote_address = 0;
  std::uint16_t remote_port = 0;
};

struct SocketOwner {
  std::uint32_t uid = 0;
  std::uint64_t inode = 0;  // 0: no open socket holds it (TIME_WAIT, closed)
  std::uint8_t state = 0;   // the kernel's TCP state (1: established)
};

enum class DiagAnswer : std::uint8_t {
  found,      // owner filled
  not_found,  // the system knows no such socket
  failed,     // no answer that reads (code: the errno, or 0)
};

// The request's size in bytes.
inline constexpr std::size_t diag_request_size = 16 + 56;
// The answers read: an entry and its attributes fit many times over.
inline constexpr std::size_t diag_reply_size = 4096;

// The request for the socket at ends, numbered seq, into out.
void build_diag_request(const TcpEnds& ends, std::uint32_t seq,
                        unsigned char (&out)[diag_request_size]);

// The answer in reply's size bytes to the request seq for ends: found only
// for an entry of that very socket (an entry of other addresses, such as a
// listener's, is not it).
DiagAnswer read_diag_reply(const unsigned char* reply, std::size_t size, std::uint32_t seq,
                           const TcpEnds& ends, SocketOwner& out, int& code);

class SockDiag {
 public:
  SockDiag() = default;
  // Takes fd (a NETLINK_SOCK_DIAG socket, or -1 to open one when first asked).
  explicit SockDiag(int fd) : fd_(fd) {}
  ~SockDiag();
  SockDiag(const SockDiag&) = delete;
  SockDiag& operator=(const SockDiag&) = delete;

  // A new NETLINK_SOCK_DIAG socket; -1 and errno on failure.
  static int open_socket();
  DiagAnswer ask(const TcpEnds& ends, SocketOwner& out, int& code);

 private:
  int fd_ = -1;
  std::uint32_t seq_ = 0;
  alignas(8) unsigned char reply_[diag_reply_size];
};

}  // namespace zentu
