// zentu: the door between a BBS and the game. See zentu(1).
#include "platform/posix_host.hpp"
#include "run/run_sequence.hpp"
#include "run/run_state.hpp"

int main(int argc, char** argv) {
  // Fixed records in static storage: nothing of the run is allocated.
  static zentu::PosixHost host;
  static zentu::RunState run(host);
  zentu::run_zentu(run, argc, argv);
}
