// The serial bridge: the caller's connection joined to an emulator's serial
// port over a loopback TCP connection. The host listens on a port the system
// chooses, makes the emulator's configuration naming it, and, while the
// runner runs, relays the caller's standard input and output to the one
// connection it accepts; what happened is told back in a RelayReport.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.hpp"

namespace zentu {

// Why a connection to the bridge's port was closed unread.
enum class PeerRefusal : std::uint8_t {
  none,
  not_loopback,       // its address is no IPv4 loopback address
  not_found,          // the system knows no socket at its other end
  diag_failed,        // the system could not be asked whose it is (sock_diag)
  other_user,         // its socket belongs to another account than the runner's (uid)
  closed,             // no open socket is at its other end (TIME_WAIT, closed)
  runner_unseen,      // the runner's /proc entry cannot be read
  holder_unknown,     // a process of the runner's tree hides its descriptors
  not_the_runners,    // no process of the runner's tree holds its socket
  no_children_files,  // not the runner's own, and the kernel lists no children
  tree_changed,       // the runner's processes changed while they were looked at
  no_proc,            // this host has no /proc to tell by
  // Windows (GetExtendedTcpTable and the runner's job):
  tcp_table_missing,     // the TCP table holds no entry for it
  tcp_table_unreadable,  // the TCP table cannot be read
  no_owner,              // its entry names no owning process (PID 0)
  owner_unseen,          // its owning process cannot be opened (PID in uid)
  not_in_job,            // its owning process is not in the runner's job (PID in uid)
  not_held_in_job,       // wine: no process of the runner's job holds it
  second,                // the runner's, after its first was accepted
};

// A short text for the log: "" for none.
const char* peer_refusal_text(PeerRefusal why);

// How the relay ended.
enum class RelayEnd : std::uint8_t {
  runner_ended,  // the runner ended first; what it had sent went to the caller
  input_ended,   // end of the caller's input
  hang_up,       // SIGHUP
  read_failed,   // reading the caller failed (EIO from a terminal among it)
  write_failed,  // writing to the caller failed
  // Windows:
  socket_closed,   // the caller's socket was closed or reset
  console_closed,  // the console closed (also logoff and shutdown)
};

const char* relay_end_text(RelayEnd end);

// How the runner came to its end after a hang-up.
enum class RunnerStop : std::uint8_t {
  by_itself,   // it ended within the grace time, or before any hang-up
  terminated,  // SIGTERM was sent after the grace time
  killed,      // SIGKILL was sent, the grace time after SIGTERM
  // Windows:
  job_ended,      // its job was ended after the grace time
  process_ended,  // without a job, the runner was ended by its handle
};

struct RelayRefusal {
  std::uint16_t port = 0;  // the connection's own port
  PeerRefusal why = PeerRefusal::none;
  std::uint32_t uid = 0;  // for other_user; Windows: the owner's PID
  int code = 0;           // errno for the unreadable cases
};

struct RelayReport {
  bool accepted = false;
  std::uint16_t accepted_port = 0;  // the runner's end of the connection
  std::size_t refused = 0;          // every connection refused
  std::uint64_t to_game = 0;
  std::uint64_t to_caller = 0;
  RelayEnd end = RelayEnd::runner_ended;
  RunnerStop runner_stop = RunnerStop::by_itself;
  bool raw_terminal = false;  // the caller's input was a terminal, made raw
  // Windows: the runner could not be put in a job of its own (job_error
  // the system's code): it alone is ended by its process handle.
  bool no_job = false;
  unsigned long job_error = 0;
  bool caller_socket = false;  // the caller was the DOOR32.SYS socket
};

// Told each event of the relay the moment it happens, from the relay's own
// loop: what it does must never wait (the log's lines go out without
// waiting for its lock).
class RelayWatch {
 public:
  // A connection refused, told with its reason (four a second at most);
  // the refusals beyond them are counted and told by more_refused, once a
  // second, and before accepted and ended; a storm that goes on is told as
  // counts alone.
  virtual void refused(const RelayRefusal& why) = 0;
  virtual void more_refused(std::size_t count) = 0;
  virtual void accepted(std::uint16_t port) = 0;
  // The relay's end (report.end, the bytes; report.accepted false: the
  // runner made no connection).
  virtual void ended(const RelayReport& report) = 0;
  // After a hang-up: the runner needed SIGTERM (and SIGKILL), or on
  // Windows its job (or the runner itself) ended.
  virtual void runner_stopped(RunnerStop how) = 0;

 protected:
  ~RelayWatch() = default;
};

// A bridge opened for one start (Host::open_serial_bridge).
struct SerialBridge {
  bool open = false;
  std::uint16_t port = 0;
  // The emulator configuration's name for the runner (POSIX:
  // /proc/self/fd/N, N the descriptor it inherits).
  char config_path[host_path_size] = {};
  // A caller's CR NUL goes to the game as CR (ZENTU_SERIAL_CRNUL=1).
  bool cr_nul = false;
  RelayReport relay;            // filled by the start
  RelayWatch* watch = nullptr;  // told the relay's events, when set
};

}  // namespace zentu
