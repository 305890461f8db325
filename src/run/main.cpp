// zentu: the door between a BBS and the game. See zentu(1).
#include <unistd.h>

#include <cstdlib>

#include "platform/drive_map.hpp"
#include "platform/posix/host.hpp"
#include "platform/posix/signals.hpp"
#include "run/event_log.hpp"
#include "run/run_sequence.hpp"

int main(int argc, char** argv) {
  zentu::install_signal_handling();
  static char start[zentu::host_path_size];
  const char* start_directory = ::getcwd(start, sizeof start);
  // In static storage: nothing of the run is allocated.
  static zentu::PosixHost host(std::getenv(zentu::drive_map_setting), start_directory);
  return zentu::run_zentu(host, argc, argv, std::getenv(zentu::log_setting));
}
