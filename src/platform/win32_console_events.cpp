#include "platform/win32_console_events.hpp"

#include <atomic>
#include <cwchar>

#include "platform/win32_paths.hpp"

namespace zentu {
namespace {

// The system ends the process 5 seconds after a close event; the run is
// given a little less, so that the temporary files can still be removed.
constexpr DWORD close_grace_ms = 4000;

std::atomic<bool> game_running{false};
std::atomic<bool> temp_used[win32_temp_slots] = {};
wchar_t temp_paths[win32_temp_slots][wide_path_size];
HANDLE run_finished = nullptr;

void remove_temp_files() {
  for (int i = 0; i < win32_temp_slots; ++i) {
    // Opened with FILE_SHARE_DELETE: the name goes now, the data when the
    // last handle is closed.
    if (temp_used[i].load(std::memory_order_acquire)) DeleteFileW(temp_paths[i]);
  }
}

// Runs on a thread of its own.
BOOL WINAPI on_console_event(DWORD event) {
  const bool closing =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (!closing) {
    if (game_running.load(std::memory_order_acquire)) return TRUE;
    remove_temp_files();
    return FALSE;  // the default handler ends the process
  }
  // The process ends when this handler returns: let the run finish first.
  if (run_finished != nullptr && WaitForSingleObject(run_finished, close_grace_ms) == WAIT_OBJECT_0)
    return TRUE;
  remove_temp_files();
  return TRUE;
}

}  // namespace

void install_console_event_handling() {
  if (run_finished == nullptr) run_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

int register_temp_file(const wchar_t* path) {
  const std::size_t n = std::wcslen(path);
  if (n >= wide_path_size) return -1;
  for (int i = 0; i < win32_temp_slots; ++i) {
    if (temp_used[i].load(std::memory_order_acquire)) continue;
    std::wmemcpy(temp_paths[i], path, n + 1);
    temp_used[i].store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void forget_temp_file(int slot) {
  if (slot >= 0 && slot < win32_temp_slots) temp_used[slot].store(false, std::memory_order_release);
}

void set_game_running(bool running) { game_running.store(running, std::memory_order_release); }

void mark_run_finished() {
  if (run_finished != nullptr) SetEvent(run_finished);
}

}  // namespace zentu
