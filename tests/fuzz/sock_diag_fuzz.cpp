// Fuzz target: the answer to a sock_diag query as the kernel would send it,
// and a children list of /proc. Whatever the bytes, the readers stay inside
// them; an answer read as found carries the fields at their places in the
// bytes, and the ids of a list are the same whatever pieces it comes in.
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/posix/proc_text.hpp"
#include "platform/posix/sock_diag.hpp"

using namespace zentu;
using namespace zentu::fuzz;

namespace {

std::vector<pid_t> ids(std::string_view text, std::size_t piece) {
  PidListScanner scanner;
  std::vector<pid_t> out;
  pid_t pid = 0;
  for (std::size_t from = 0; from < text.size(); from += piece) {
    const std::string_view chunk = text.substr(from, piece);
    std::size_t at = 0;
    while (scanner.next(chunk, at, pid)) out.push_back(pid);
  }
  if (scanner.end(pid)) out.push_back(pid);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Only the bytes given, in a buffer of their own.
  const std::vector<unsigned char> reply(data, data + size);
  // The ends asked for are those of the first entry's place, when there is one.
  TcpEnds ends;
  if (size >= sizeof(nlmsghdr) + sizeof(inet_diag_msg)) {
    inet_diag_msg m;
    std::memcpy(&m, data + sizeof(nlmsghdr), sizeof m);
    ends = {m.id.idiag_src[0], m.id.idiag_sport, m.id.idiag_dst[0], m.id.idiag_dport};
  }
  std::uint32_t seq = 0;
  if (size >= sizeof(nlmsghdr)) {
    nlmsghdr h;
    std::memcpy(&h, data, sizeof h);
    seq = h.nlmsg_seq;
  }
  SocketOwner owner;
  int code = 0;
  const DiagAnswer a = read_diag_reply(reply.data(), reply.size(), seq, ends, owner, code);
  if (a == DiagAnswer::found && size >= sizeof(nlmsghdr) + sizeof(inet_diag_msg)) {
    nlmsghdr h;
    std::memcpy(&h, data, sizeof h);
    if (h.nlmsg_type == SOCK_DIAG_BY_FAMILY) {
      inet_diag_msg m;
      std::memcpy(&m, data + sizeof(nlmsghdr), sizeof m);
      check(
          owner.uid == m.idiag_uid && owner.inode == m.idiag_inode && owner.state == m.idiag_state,
          "the first entry's fields");
    }
  }
  check(a != DiagAnswer::not_found || code == 0 || code == ENOENT, "not found has no reason");
  // The same bytes as a children list, whole and in pieces of 1 and 7.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<pid_t> whole = ids(text, size == 0 ? 1 : size);
  check(ids(text, 1) == whole && ids(text, 7) == whole, "the ids whatever the pieces");
  return 0;
}
