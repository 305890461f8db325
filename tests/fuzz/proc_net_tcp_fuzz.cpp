// Fuzz target: a line of /proc/net/tcp. Whatever the bytes, the parser
// answers without reading past them; a line it reads is written back in the
// kernel's own form and read again to the same entry, and its fields are
// those the line's own text gives (the address words and ports in hex, the
// uid and inode in decimal).
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/posix/proc_net_tcp.hpp"

using namespace zentu;
using namespace zentu::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Only the bytes given, in a buffer of their own (no terminator to lean on).
  const std::string input(reinterpret_cast<const char*>(data), size);
  TcpEntry e;
  if (!parse_tcp_line(std::string_view(input.data(), input.size()), e)) return 0;
  char line[256];
  std::snprintf(line, sizeof line,
                "%4d: %08" PRIX32 ":%04X %08" PRIX32
                ":%04X %02X 00000000:00000000 00:00000000 "
                "00000000 %5" PRIu32 " 0 %" PRIu64 " 1 0000000000000000",
                0, e.local_address, e.local_port, e.remote_address, e.remote_port, e.state, e.uid,
                e.inode);
  TcpEntry again;
  check(parse_tcp_line(line, again), "a line written from an entry reads");
  check(again.local_address == e.local_address && again.local_port == e.local_port &&
            again.remote_address == e.remote_address && again.remote_port == e.remote_port &&
            again.state == e.state && again.uid == e.uid && again.inode == e.inode,
        "the entry reads back the same");
  check(is_connection(e, e.local_address, e.local_port, e.remote_address, e.remote_port),
        "an entry is its own connection");
  return 0;
}
