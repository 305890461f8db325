// Tasks beside the run: each on a thread of its own. A console event
// (a closed window, a log-off) is taken on a thread of the system's, as
// without tasks (console_events.hpp).
#include <windows.h>

#include "platform/win32/host.hpp"

namespace zentu {
namespace {

// A task writes through the run's text writers (64 KiB buffers in the
// files, not on its stack) and reads through a text reader of 16 KiB.
constexpr SIZE_T task_stack_size = 512 * 1024;

// The slots are the process's: a slot another host object started a task
// in is taken until that task is waited for.
struct Started {
  TaskFunction task;
  void* context;
  HANDLE thread;
};
Started started[task_slots] = {};

DWORD WINAPI run_task(void* started_task) {
  const Started& s = *static_cast<const Started*>(started_task);
  s.task(s.context);
  return 0;
}

}  // namespace

void Win32Host::start_task(int slot, TaskFunction task, void* context) {
  if (slot < 0 || slot >= task_slots || started[slot].thread != nullptr) {
    task(context);
    return;
  }
  Started& s = started[slot];
  s.task = task;
  s.context = context;
  s.thread = CreateThread(nullptr, task_stack_size, run_task, &s, STACK_SIZE_PARAM_IS_A_RESERVATION,
                          nullptr);
  // No thread: the task is done here, before the run goes on.
  if (s.thread == nullptr) task(context);
}

void Win32Host::wait_task(int slot) {
  if (slot < 0 || slot >= task_slots || started[slot].thread == nullptr) return;
  WaitForSingleObject(started[slot].thread, INFINITE);
  CloseHandle(started[slot].thread);
  started[slot].thread = nullptr;
}

}  // namespace zentu
