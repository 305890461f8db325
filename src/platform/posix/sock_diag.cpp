// The sock_diag query for one TCP socket, and the reading of its answer.
#include "platform/posix/sock_diag.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentu {

// Asks the kernel over netlink about one TCP socket, named by its exact addresses, and sorts the
// answer into found, not found or failed. ask() opens its socket on first use, gives each question
// a new number from seq_, and passes every datagram that fits to read_diag_reply(), which matches
// messages by that number. Descriptor, counter and reply buffer are kept across calls, so calls on
// one object must not overlap.
static_assert(diag_request_size == sizeof(nlmsghdr) + sizeof(inet_diag_req_v2));

void build_diag_request(const TcpEnds& ends, std::uint32_t seq,
                        unsigned char (&out)[diag_request_size]) {
  nlmsghdr header{};
  header.nlmsg_len = diag_request_size;
  header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  header.nlmsg_flags = NLM_F_REQUEST;
  header.nlmsg_seq = seq;
  inet_diag_req_v2 request{};
  request.sdiag_family = AF_INET;
  request.sdiag_protocol = IPPROTO_TCP;
  request.idiag_states = ~0u;  // whatever its state: a closed one must be seen as closed
  request.id.idiag_src[0] = ends.local_address;
  request.id.idiag_sport = ends.local_port;
  request.id.idiag_dst[0] = ends.remote_address;
  request.id.idiag_dport = ends.remote_port;
  // With both words set so, the kernel matches on addresses and ports alone.
  request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  std::memcpy(out, &header, sizeof header);
  std::memcpy(out + sizeof header, &request, sizeof request);
}

// Walks the datagram's messages until one numbered seq settles the matter; failed with code 0
// means none did. out is written only on found.
DiagAnswer read_diag_reply(const unsigned char* reply, std::size_t size, std::uint32_t seq,
                           const TcpEnds& ends, SocketOwner& out, int& code) {
  code = 0;
  for (std::size_t at = 0; size - at >= sizeof(nlmsghdr);) {
    nlmsghdr header;
    std::memcpy(&header, reply + at, sizeof header);
    // Tested before the subtraction below: a length under the header's own size would wrap
    // body_size to a huge number.
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > size - at) break;
    const unsigned char* body = reply + at + sizeof header;
    const std::size_t body_size = header.nlmsg_len - sizeof header;
    // Messages are padded to 4 bytes; the last one need not be.
    const std::size_t next = NLMSG_ALIGN(header.nlmsg_len);
    if (header.nlmsg_seq == seq && header.nlmsg_type == NLMSG_ERROR) {
      nlmsgerr error;
      if (body_size < sizeof error.error) break;
      std::memcpy(&error.error, body, sizeof error.error);
      if (error.error == 0) break;  // an acknowledgement alone answers nothing
      // The kernel sends -errno; any other number is no reason of its.
      code = error.error < 0 && error.error > -4096 ? -error.error : EPROTO;
      return code == ENOENT ? DiagAnswer::not_found : DiagAnswer::failed;
    }
    if (header.nlmsg_seq == seq && header.nlmsg_type == SOCK_DIAG_BY_FAMILY) {
      inet_diag_msg entry;
      if (body_size < sizeof entry) break;
      std::memcpy(&entry, body, sizeof entry);
      if (entry.idiag_family != AF_INET || entry.id.idiag_src[0] != ends.local_address ||
          entry.id.idiag_sport != ends.local_port || entry.id.idiag_dst[0] != ends.remote_address ||
          entry.id.idiag_dport != ends.remote_port)
        return DiagAnswer::not_found;
      out.uid = entry.idiag_uid;
      out.inode = entry.idiag_inode;
      out.state = entry.idiag_state;
      return DiagAnswer::found;
    }
    // Keeps at below size, so that size - at cannot wrap. A last message of 89 bytes in an 89-byte
    // reply pads to 92, and stepping on would put at past the end.
    if (next >= size - at) break;
    at += next;
  }
  return DiagAnswer::failed;
}

// Closes a descriptor given to the constructor as well as one that ask() opened.
SockDiag::~SockDiag() {
  if (fd_ >= 0) ::close(fd_);
}

int SockDiag::open_socket() {
  return ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
}

DiagAnswer SockDiag::ask(const TcpEnds& ends, SocketOwner& out, int& code) {
  if (fd_ < 0) fd_ = open_socket();
  if (fd_ < 0) {
    code = errno;
    return DiagAnswer::failed;
  }
  unsigned char request[diag_request_size];
  build_diag_request(ends, ++seq_, request);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  ssize_t n;
  do
    n = ::sendto(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel);
  while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof request)) {
    code = n < 0 ? errno : EIO;
    return DiagAnswer::failed;
  }
  // The kernel answers within the send; an answer to an earlier question
  // still queued is passed over.
  for (int reads = 0; reads < 4; ++reads) {
    // MSG_TRUNC makes recv return the datagram's full length even when reply_ is too small, which
    // the size test below depends on. With MSG_DONTWAIT an empty queue gives an error instead of
    // blocking.
    do n = ::recv(fd_, reply_, sizeof reply_, MSG_TRUNC | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      code = errno;
      return DiagAnswer::failed;
    }
    if (static_cast<std::size_t>(n) > sizeof reply_) {
      code = EMSGSIZE;
      return DiagAnswer::failed;
    }
    const DiagAnswer a =
        read_diag_reply(reply_, static_cast<std::size_t>(n), seq_, ends, out, code);
    if (a != DiagAnswer::failed || code != 0) return a;
    // failed with code 0 is either an older answer or an unreadable one to this question. With
    // seq_ at 5, a header numbered 4 leads to another read, and one numbered 5 ends the search.
    nlmsghdr header;
    if (static_cast<std::size_t>(n) < sizeof header) return a;
    std::memcpy(&header, reply_, sizeof header);
    if (header.nlmsg_seq == seq_) return a;
  }
  return DiagAnswer::failed;
}

}  // namespace zentu
