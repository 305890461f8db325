// Reading a line of /proc/net/tcp.
#include "platform/posix/proc_net_tcp.hpp"

namespace zentu {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

// The next field of line from at on, blanks before it skipped.
std::string_view next_field(std::string_view line, std::size_t& at) {
  while (at < line.size() && is_space(line[at])) ++at;
  const std::size_t from = at;
  while (at < line.size() && !is_space(line[at])) ++at;
  return line.substr(from, at - from);
}

int digit_value(char c, unsigned base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

// The whole of text as a number of at most max, in base.
bool number(std::string_view text, unsigned base, std::uint64_t max, std::uint64_t& out) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    const int d = digit_value(c, base);
    if (d < 0) return false;
    if (value > (max - static_cast<std::uint64_t>(d)) / base) return false;
    value = value * base + static_cast<std::uint64_t>(d);
  }
  out = value;
  return true;
}

// "0100007F:9C40": eight hex digits, a colon, four hex digits.
bool endpoint(std::string_view text, std::uint32_t& address, std::uint16_t& port) {
  if (text.size() != 13 || text[8] != ':') return false;
  std::uint64_t a = 0;
  std::uint64_t p = 0;
  if (!number(text.substr(0, 8), 16, 0xffffffffu, a) || !number(text.substr(9), 16, 0xffffu, p))
    return false;
  // The kernel prints the address word as it lies in memory read as a host
  // word: the same value as s_addr.
  address = static_cast<std::uint32_t>(a);
  port = static_cast<std::uint16_t>(p);
  return true;
}

}  // namespace

bool parse_tcp_line(std::string_view line, TcpEntry& out) {
  std::size_t at = 0;
  const std::string_view slot = next_field(line, at);
  if (slot.size() < 2 || slot.back() != ':') return false;
  std::uint64_t ignored = 0;
  if (!number(slot.substr(0, slot.size() - 1), 10, ~std::uint64_t{0}, ignored)) return false;
  TcpEntry e;
  if (!endpoint(next_field(line, at), e.local_address, e.local_port)) return false;
  if (!endpoint(next_field(line, at), e.remote_address, e.remote_port)) return false;
  std::uint64_t state = 0;
  const std::string_view st = next_field(line, at);
  if (st.size() != 2 || !number(st, 16, 0xff, state)) return false;
  e.state = static_cast<std::uint8_t>(state);
  for (int skip = 0; skip < 3; ++skip)  // queues, timer, retransmits
    if (next_field(line, at).empty()) return false;
  std::uint64_t uid = 0;
  if (!number(next_field(line, at), 10, 0xffffffffu, uid)) return false;
  e.uid = static_cast<std::uint32_t>(uid);
  if (next_field(line, at).empty()) return false;  // timeout
  if (!number(next_field(line, at), 10, ~std::uint64_t{0}, e.inode)) return false;
  out = e;
  return true;
}

bool is_connection(const TcpEntry& entry, std::uint32_t address, std::uint16_t port,
                   std::uint32_t peer_address, std::uint16_t peer_port) {
  return entry.local_address == address && entry.local_port == port &&
         entry.remote_address == peer_address && entry.remote_port == peer_port;
}

}  // namespace zentu
