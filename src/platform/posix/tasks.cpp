// Tasks beside the run: each on a thread of its own, on a stack of its own
// set aside here (the run allocates nothing), with every signal blocked, so
// that the run's own thread takes each one that ends it.
#include <pthread.h>
#include <signal.h>

#include <cstddef>

#include "platform/posix/host.hpp"

namespace zentu {
namespace {

// A task writes through the run's text writers (64 KiB buffers in the
// files, not on its stack) and reads through a text reader of 16 KiB: a
// stack of 512 KiB leaves room for the rest many times over, also with a
// sanitizer's guard zones.
constexpr std::size_t task_stack_size = 512 * 1024;
alignas(64) char task_stacks[task_slots][task_stack_size];

// The slots are the process's: a slot another host object started a task
// in is taken until that task is waited for.
struct Started {
  TaskFunction task;
  void* context;
  pthread_t thread;
  bool running;
};
Started started[task_slots];

void* run_task(void* started_task) {
  const Started& s = *static_cast<const Started*>(started_task);
  s.task(s.context);
  return nullptr;
}

}  // namespace

void PosixHost::start_task(int slot, TaskFunction task, void* context) {
  if (slot < 0 || slot >= task_slots || started[slot].running) {
    task(context);
    return;
  }
  Started& s = started[slot];
  s.task = task;
  s.context = context;
  pthread_attr_t attr;
  bool made = pthread_attr_init(&attr) == 0;
  if (made && pthread_attr_setstack(&attr, task_stacks[slot], task_stack_size) != 0) {
    pthread_attr_destroy(&attr);
    made = false;
  }
  if (made) {
    // The thread starts with every signal blocked; this one's mask is put back.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    s.running = pthread_create(&s.thread, &attr, run_task, &s) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attr);
  }
  // No thread: the task is done here, before the run goes on.
  if (!s.running) task(context);
}

void PosixHost::wait_task(int slot) {
  if (slot < 0 || slot >= task_slots || !started[slot].running) return;
  pthread_join(started[slot].thread, nullptr);
  started[slot].running = false;
}

}  // namespace zentu
