// Telling the runner's connection: sock_diag, then the runner's own tree.
#include "platform/posix/peer_check.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/posix/directory_reader.hpp"
#include "platform/posix/proc_text.hpp"

namespace zentu {
namespace {

// A children file is read this much at a time; a list of any length is
// read whole.
constexpr std::size_t children_chunk = 256;
// A walk that loses its place (a process of the tree ended meanwhile)
// starts again this often before it gives up.
constexpr int walk_restarts = 3;

// The start of the small file at path into buf (terminated); -1 and errno
// on failure.
long read_start(const char* path, char* buf, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  std::size_t have = 0;
  while (have + 1 < size) {
    const ssize_t n = ::read(fd, buf + have, size - 1 - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  const int e = errno;
  ::close(fd);
  errno = e;
  buf[have] = '\0';
  return static_cast<long>(have);
}

pid_t parent_of(pid_t pid) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  char buf[1024];
  const long n = read_start(path, buf, sizeof buf);
  if (n <= 0) return -1;
  return stat_parent(std::string_view(buf, static_cast<std::size_t>(n)));
}

enum class Holds : std::uint8_t { yes, no, unknown };

// Whether pid has a descriptor on the socket named by link ("socket:[N]").
Holds holds(pid_t pid, std::string_view link, int& code) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%d/fd", static_cast<int>(pid));
  const int dir = open_for_listing(AT_FDCWD, path);
  if (dir < 0) {
    code = errno;
    return errno == ENOENT || errno == ESRCH ? Holds::no : Holds::unknown;
  }
  Holds answer = Holds::no;
  {
    DirectoryReader fds(dir);
    DirectoryReader::Entry e;
    char target[48];
    while (answer == Holds::no && fds.next(&e)) {
      const ssize_t n = ::readlinkat(dir, e.name, target, sizeof target);
      if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)) == link)
        answer = Holds::yes;
    }
    if (answer == Holds::no && fds.failed()) {
      code = EIO;
      answer = Holds::unknown;
    }
  }
  ::close(dir);
  return answer;
}

enum class Child : std::uint8_t {
  found,       // the child after the one asked for (or the first)
  none,        // no further child
  lost,        // the child asked after is no child of it now
  no_files,    // this kernel has no children files
  unreadable,  // the process's tasks cannot be read (code)
};

// The children file of one task, read in pieces: the first id, or the one
// after `after` (seen tells whether it was met).
Child scan_children(int file, pid_t after, bool& seen, pid_t& out) {
  PidListScanner scanner;
  char chunk[children_chunk];
  for (;;) {
    const ssize_t n = ::read(file, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Child::unreadable;
    pid_t pid = 0;
    bool have = false;
    std::size_t at = 0;
    const std::string_view text(chunk, static_cast<std::size_t>(n));
    while ((have = n > 0 ? scanner.next(text, at, pid) : scanner.end(pid))) {
      if (after == 0 || seen) {
        out = pid;
        return Child::found;
      }
      seen = pid == after;
      if (n == 0) break;
    }
    if (scanner.failed()) return Child::unreadable;
    if (n == 0) return Child::none;
  }
}

// The first child of parent (after 0) or the one after `after`, over the
// children files of all its tasks in their order.
Child child_after(pid_t parent, pid_t after, pid_t& out, int& code) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(parent));
  const int tasks = open_for_listing(AT_FDCWD, path);
  if (tasks < 0) {
    code = errno;
    return errno == ENOENT || errno == ESRCH ? Child::lost : Child::unreadable;
  }
  Child answer = Child::none;
  bool seen = false;
  bool any = false;
  {
    DirectoryReader reader(tasks);
    DirectoryReader::Entry e;
    while (answer == Child::none && reader.next(&e)) {
      std::snprintf(path, sizeof path, "%s/children", e.name);
      const int file = ::openat(tasks, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
      if (file < 0) {
        // A task that ended meanwhile is passed over; a kernel without the
        // files has none for any task.
        if (errno == ENOENT && !any) {
          char task[64];
          std::snprintf(task, sizeof task, "%s", e.name);
          if (::faccessat(tasks, task, F_OK, 0) == 0) answer = Child::no_files;
        }
        continue;
      }
      any = true;
      answer = scan_children(file, after, seen, out);
      if (answer == Child::unreadable) code = errno ? errno : EIO;
      ::close(file);
    }
  }
  ::close(tasks);
  if (answer == Child::none && after != 0 && !seen) answer = Child::lost;
  return answer;
}

// Whether pid is the runner or below it, by the parents' chain.
bool below(pid_t pid, pid_t runner) {
  for (pid_t p = pid; p > 1;) {
    if (p == runner) return true;
    p = parent_of(p);
  }
  return false;
}

}  // namespace

void PeerCheck::read_runner() {
  runner_read_ = true;
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(runner_));
  char buf[2048];
  const long n = read_start(path, buf, sizeof buf);
  runner_code_ = n < 0 ? errno : 0;
  runner_known_ =
      n > 0 && status_fs_uid(std::string_view(buf, static_cast<std::size_t>(n)), runner_uid_);
}

RelayRefusal PeerCheck::check(int fd, const sockaddr_in& peer, std::uint16_t port) {
  RelayRefusal verdict;
  verdict.port = ntohs(peer.sin_port);
  if (peer.sin_family != AF_INET || (ntohl(peer.sin_addr.s_addr) >> 24) != 127) {
    verdict.why = PeerRefusal::not_loopback;
    return verdict;
  }
  // A connection whose other end has closed before it sent anything is no
  // one's to relay: refused without asking the system whose it was.
  char first;
  if (::recv(fd, &first, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
    verdict.why = PeerRefusal::closed;
    return verdict;
  }
  // The connecting socket: its own end is the peer, its other end ours.
  TcpEnds ends;
  ends.local_address = peer.sin_addr.s_addr;
  ends.local_port = peer.sin_port;
  ends.remote_address = htonl(INADDR_LOOPBACK);
  ends.remote_port = htons(port);
  SocketOwner owner;
  switch (diag_.ask(ends, owner, verdict.code)) {
    case DiagAnswer::found:
      break;
    case DiagAnswer::not_found:
      verdict.why = PeerRefusal::not_found;
      verdict.code = 0;
      return verdict;
    case DiagAnswer::failed:
      verdict.why = PeerRefusal::diag_failed;
      return verdict;
  }
  verdict.uid = owner.uid;
  if (owner.inode == 0) {
    verdict.why = PeerRefusal::closed;
    return verdict;
  }
  // The runner's uid as last read serves a socket of that uid; another
  // uid is compared with the runner's as it is now (the runner may have
  // become another account, setpriv then exec, just before it connected).
  if (!runner_read_ || !runner_known_ || owner.uid != runner_uid_) read_runner();
  if (!runner_known_) {
    verdict.why = PeerRefusal::runner_unseen;
    verdict.code = runner_code_;
    return verdict;
  }
  if (owner.uid != runner_uid_) {
    verdict.why = PeerRefusal::other_user;
    return verdict;
  }
  char link[48];
  std::snprintf(link, sizeof link, "socket:[%llu]", static_cast<unsigned long long>(owner.inode));
  // The runner first: DOSBox started directly or through a wrapper that
  // became it (exec) holds the socket itself.
  int code = 0;
  Holds h = holds(runner_, link, code);
  if (h == Holds::yes) return RelayRefusal{verdict.port, PeerRefusal::none, owner.uid, 0};
  bool unknown = h == Holds::unknown;
  if (unknown) verdict.code = code;
  // Then its descendants, depth first, each step from the kernel's own
  // lists: the first child, else the next sibling, else up.
  for (int restart = 0; restart <= walk_restarts; ++restart) {
    pid_t at = runner_;
    bool lost = false;
    for (bool done = false; !done && !lost;) {
      pid_t next = 0;
      Child c = child_after(at, 0, next, code);
      if (c == Child::no_files) {
        verdict.why = unknown ? PeerRefusal::holder_unknown : PeerRefusal::no_children_files;
        return verdict;
      }
      while (c != Child::found && !lost && at != runner_) {
        const pid_t parent = parent_of(at);
        if (parent <= 0 || !below(parent, runner_)) {
          lost = true;
          break;
        }
        if (c == Child::unreadable) {
          unknown = true;
          verdict.code = code;
        }
        c = child_after(parent, at, next, code);
        if (c == Child::lost) lost = true;
        at = parent;
      }
      if (c == Child::unreadable) {
        unknown = true;
        verdict.code = code;
      }
      if (lost) break;
      if (c != Child::found) {
        done = true;
        continue;
      }
      at = next;
      h = holds(at, link, code);
      if (h == Holds::yes) return RelayRefusal{verdict.port, PeerRefusal::none, owner.uid, 0};
      if (h == Holds::unknown) {
        unknown = true;
        verdict.code = code;
      }
    }
    if (!lost) {
      verdict.why = unknown ? PeerRefusal::holder_unknown : PeerRefusal::not_the_runners;
      return verdict;
    }
  }
  verdict.why = PeerRefusal::tree_changed;
  return verdict;
}

}  // namespace zentu
