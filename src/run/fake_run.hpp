// For tests: a run's host in memory, drive C: at /c, the caller starting in
// C:\BBS\NODE1, the game in C:\KDV, and the location the run keeps.
#pragma once

#include "platform/fake/host.hpp"
#include "run/location.hpp"

namespace zentu {

struct FakeRun {
  FakeRun() {
    host.map(3, "/c");
    host.add_dir("/c/BBS/NODE1");
    host.add_dir("/c/KDV");
    host.start(3, "BBS/NODE1");
  }
  FakeHost host;
  Location location;
};

}  // namespace zentu
