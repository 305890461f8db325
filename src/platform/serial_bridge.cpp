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
  }
  return "";
}

}  // namespace zentu
