// A run over the in-memory host for unit tests: drive C: at /c, the caller
// starting in C:\BBS\NODE1, the game in C:\KDV.
#pragma once

#include <functional>
#include <memory>

#include "platform/fake_host.hpp"
#include "run/run_state.hpp"

namespace zentu {

struct FakeRun {
  FakeRun() {
    host.map(3, "/c");
    host.add_dir("/c/BBS/NODE1");
    host.add_dir("/c/KDV");
    host.start(3, "BBS/NODE1");
    run = std::make_unique<RunState>(host);
  }
  // The exit code the call ends the process with, or -1 when it returns.
  int exit_code(const std::function<void()>& call) {
    try {
      call();
    } catch (const FakeExit& e) {
      return e.code;
    }
    return -1;
  }
  FakeHost host;
  std::unique_ptr<RunState> run;
};

}  // namespace zentu
