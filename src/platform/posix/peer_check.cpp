// Telling the runner's connection by /proc.
#include "platform/posix/peer_check.hpp"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/posix/proc_net_tcp.hpp"

namespace zentu {
namespace {

// Processes looked at in one check; a system with more is told as far as
// the table goes, and a holder beyond it is not found.
constexpr std::size_t max_processes = 8192;

struct Process {
  pid_t pid;
  pid_t parent;
};

struct Tree {
  Process all[max_processes];
  std::size_t count = 0;
};

// Reads the whole small file at path into buf (terminated); -1 on failure.
long read_small(const char* path, char* buf, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  std::size_t have = 0;
  while (have + 1 < size) {
    const ssize_t n = ::read(fd, buf + have, size - 1 - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  buf[have] = '\0';
  return static_cast<long>(have);
}

// The parent of pid from /proc/PID/stat ("pid (comm) state ppid ..."; comm
// may hold blanks and parentheses, so the last ')' ends it); -1 when unread.
pid_t parent_of(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  char buf[1024];
  if (read_small(path, buf, sizeof buf) <= 0) return -1;
  const char* close = std::strrchr(buf, ')');
  if (close == nullptr || close[1] != ' ' || close[2] == '\0' || close[3] != ' ') return -1;
  long parent = 0;
  for (const char* p = close + 4; *p >= '0' && *p <= '9'; ++p) parent = parent * 10 + (*p - '0');
  return static_cast<pid_t>(parent);
}

void read_tree(Tree& tree) {
  tree.count = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    long pid = 0;
    const char* p = e->d_name;
    for (; *p >= '0' && *p <= '9'; ++p) pid = pid * 10 + (*p - '0');
    if (*p != '\0') continue;
    const pid_t parent = parent_of(static_cast<pid_t>(pid));
    if (parent < 0) continue;
    if (tree.count == max_processes) break;
    tree.all[tree.count++] = {static_cast<pid_t>(pid), parent};
  }
  ::closedir(proc);
}

// Whether pid is runner or a descendant of it in the tree.
bool descends_from(const Tree& tree, pid_t pid, pid_t runner) {
  for (std::size_t depth = 0; depth < tree.count && pid > 0; ++depth) {
    if (pid == runner) return true;
    pid_t parent = -1;
    for (std::size_t i = 0; i < tree.count; ++i)
      if (tree.all[i].pid == pid) parent = tree.all[i].parent;
    pid = parent;
  }
  return false;
}

enum class Holds : std::uint8_t { yes, no, unknown };

// Whether pid has a descriptor on the socket named by link ("socket:[N]").
Holds holds(pid_t pid, std::string_view link, int& code) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/fd", static_cast<int>(pid));
  DIR* fds = ::opendir(path);
  if (fds == nullptr) {
    code = errno;
    return errno == ENOENT ? Holds::no : Holds::unknown;
  }
  Holds answer = Holds::no;
  char target[64];
  while (const dirent* e = ::readdir(fds)) {
    if (e->d_name[0] == '.') continue;
    const ssize_t n = ::readlinkat(::dirfd(fds), e->d_name, target, sizeof target);
    if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)) == link) {
      answer = Holds::yes;
      break;
    }
  }
  ::closedir(fds);
  return answer;
}

// The entry of the socket whose own end is (address, port) and whose other
// end is (peer, peer_port), read line by line through a fixed buffer.
PeerRefusal find_entry(std::uint32_t address, std::uint16_t port, std::uint32_t peer,
                       std::uint16_t peer_port, TcpEntry& out, int& code) {
  const int fd = ::open("/proc/net/tcp", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    code = errno;
    return errno == ENOENT ? PeerRefusal::no_proc : PeerRefusal::table_unreadable;
  }
  char buf[16384];
  std::size_t have = 0;
  bool found = false;
  for (;;) {
    const ssize_t n = ::read(fd, buf + have, sizeof buf - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      code = errno;
      ::close(fd);
      return PeerRefusal::table_unreadable;
    }
    have += static_cast<std::size_t>(n);
    std::size_t from = 0;
    for (std::size_t i = 0; i < have; ++i) {
      if (buf[i] != '\n') continue;
      TcpEntry e;
      if (parse_tcp_line(std::string_view(buf + from, i - from), e) &&
          is_connection(e, address, port, peer, peer_port)) {
        out = e;
        found = true;
      }
      from = i + 1;
    }
    if (found || n == 0) break;
    if (from == 0 && have == sizeof buf) have = 0;  // a line longer than the buffer: no entry
    std::memmove(buf, buf + from, have - from);
    have -= from;
  }
  ::close(fd);
  return found ? PeerRefusal::none : PeerRefusal::not_in_table;
}

}  // namespace

RelayRefusal check_peer(int fd, pid_t runner) {
  RelayRefusal verdict;
  sockaddr_in mine{};
  sockaddr_in theirs{};
  socklen_t mine_size = sizeof mine;
  socklen_t theirs_size = sizeof theirs;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mine_size) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirs_size) != 0 ||
      theirs.sin_family != AF_INET) {
    verdict.why = PeerRefusal::not_loopback;
    verdict.code = errno;
    return verdict;
  }
  verdict.port = ntohs(theirs.sin_port);
  if ((ntohl(theirs.sin_addr.s_addr) >> 24) != 127) {
    verdict.why = PeerRefusal::not_loopback;
    return verdict;
  }
  TcpEntry entry;
  verdict.why = find_entry(theirs.sin_addr.s_addr, ntohs(theirs.sin_port), mine.sin_addr.s_addr,
                           ntohs(mine.sin_port), entry, verdict.code);
  if (verdict.why != PeerRefusal::none) return verdict;
  verdict.uid = entry.uid;
  if (entry.uid != ::geteuid()) {
    verdict.why = PeerRefusal::other_user;
    return verdict;
  }
  char link[48];
  std::snprintf(link, sizeof link, "socket:[%llu]", static_cast<unsigned long long>(entry.inode));
  static Tree tree;  // large: kept out of the stack
  read_tree(tree);
  bool runner_seen = false;
  bool unknown = false;
  for (std::size_t i = 0; i < tree.count; ++i) {
    const pid_t pid = tree.all[i].pid;
    if (!descends_from(tree, pid, runner)) continue;
    if (pid == runner) runner_seen = true;
    int code = 0;
    const Holds h = holds(pid, link, code);
    if (h == Holds::yes) return RelayRefusal{verdict.port, PeerRefusal::none, entry.uid, 0};
    if (h == Holds::unknown) {
      unknown = true;
      verdict.code = code;
    }
  }
  verdict.why = !runner_seen ? PeerRefusal::runner_unseen
                : unknown    ? PeerRefusal::holder_unknown
                             : PeerRefusal::not_the_runners;
  return verdict;
}

}  // namespace zentu
