// The serial bridge's texts for the log.
#include "platform/serial_bridge.hpp"

namespace zentu {

const char* peer_refusal_text(PeerRefusal why) {
  switch (why) {
    case PeerRefusal::none:
      return "";
    case PeerRefusal::not_loopback:
      return "it does not come from a loopback address";
    case PeerRefusal::not_found:
      return "the system knows no socket at its other end";
    case PeerRefusal::diag_failed:
      return "the system cannot be asked whose it is (sock_diag)";
    case PeerRefusal::other_user:
      return "its socket belongs to another account";
    case PeerRefusal::closed:
      return "its other end is closed already";
    case PeerRefusal::runner_unseen:
      return "the runner's /proc entry cannot be read";
    case PeerRefusal::holder_unknown:
      return "/proc cannot tell who holds it (a process of the runner's hides its descriptors)";
    case PeerRefusal::not_the_runners:
      return "neither the runner nor a child of it holds it";
    case PeerRefusal::no_children_files:
      return "the runner does not hold it, and this kernel lists no children "
             "(/proc/PID/task/TID/children) to look further";
    case PeerRefusal::tree_changed:
      return "the runner's processes changed while they were looked at";
    case PeerRefusal::no_proc:
      return "this system has no /proc to tell who holds it";
    case PeerRefusal::tcp_table_missing:
      return "the system's TCP table does not show it";
    case PeerRefusal::tcp_table_unreadable:
      return "the system's TCP table cannot be read";
    case PeerRefusal::no_owner:
      return "the system's TCP table names no process for it (PID 0)";
    case PeerRefusal::owner_unseen:
      return "its process cannot be opened";
    case PeerRefusal::not_in_job:
      return "its process is not in the runner's job";
    case PeerRefusal::not_held_in_job:
      return "no process of the runner's job holds it";
    case PeerRefusal::second:
      return "the runner's connection is accepted already";
  }
  return "";
}

const char* relay_end_text(RelayEnd end) {
  switch (end) {
    case RelayEnd::runner_ended:
      return "the runner ended";
    case RelayEnd::input_ended:
      return "the caller hung up (end of input)";
    case RelayEnd::hang_up:
      return "the caller hung up (SIGHUP)";
    case RelayEnd::read_failed:
      return "the caller hung up (reading failed)";
    case RelayEnd::write_failed:
      return "the caller hung up (writing failed)";
    case RelayEnd::socket_closed:
      return "the caller hung up (the socket closed)";
    case RelayEnd::console_closed:
      return "the console closed";
  }
  return "";
}

}  // namespace zentu
