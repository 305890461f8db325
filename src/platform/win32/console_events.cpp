#include "platform/win32/console_events.hpp"

#include <atomic>
#include <cwchar>

#include "platform/win32/paths.hpp"
#include "text/log_line.hpp"

namespace zentu {
namespace {

// The system ends the process 5 seconds after a close event; the run is
// given a little less, so that the temporary files can still be removed.
constexpr DWORD close_grace_ms = 4000;

std::atomic<bool> game_running{false};
// The temporary files, guarded by temp_lock: the handler must never use a
// handle that the run is closing (its value could name another file by then).
CRITICAL_SECTION temp_lock;
INIT_ONCE temp_lock_made = INIT_ONCE_STATIC_INIT;
bool temp_used[win32_temp_slots] = {};
HANDLE temp_handles[win32_temp_slots];
wchar_t temp_paths[win32_temp_slots][wide_path_size];
HANDLE run_finished = nullptr;
// The run's log, for the line of an event that ends it (guarded by temp_lock).
HANDLE log_handle = INVALID_HANDLE_VALUE;
// The serial bridge's directory and the runner's job (guarded by temp_lock).
wchar_t bridge_directory[wide_path_size] = {};
wchar_t bridge_file[wide_path_size] = {};
HANDLE bridge_held = INVALID_HANDLE_VALUE;
HANDLE runner_job = nullptr;
HANDLE runner_process = nullptr;
std::atomic<bool> console_was_closed{false};

BOOL CALLBACK make_temp_lock(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&temp_lock);
  return TRUE;
}

void lock_temps() {
  InitOnceExecuteOnce(&temp_lock_made, make_temp_lock, nullptr, nullptr);
  EnterCriticalSection(&temp_lock);
}

// Set once an event has removed the temporary files: the run is ending, and
// no new one is registered (one made after would outlive it).
bool temps_removed = false;

void remove_temp_files() {
  lock_temps();
  temps_removed = true;
  for (int i = 0; i < win32_temp_slots; ++i) {
    if (!temp_used[i]) continue;
    // Through the handle that holds it (no other process could open it for
    // deletion); once that is closed, by its name.
    FILE_DISPOSITION_INFO gone{};
    gone.DeleteFile = TRUE;
    if (temp_handles[i] == INVALID_HANDLE_VALUE ||
        !SetFileInformationByHandle(temp_handles[i], FileDispositionInfo, &gone, sizeof gone))
      DeleteFileW(temp_paths[i]);
  }
  // The configuration is held without delete sharing: closed, then removed.
  if (bridge_held != INVALID_HANDLE_VALUE) CloseHandle(bridge_held);
  bridge_held = INVALID_HANDLE_VALUE;
  if (bridge_file[0] != L'\0') DeleteFileW(bridge_file);
  if (bridge_directory[0] != L'\0') RemoveDirectoryW(bridge_directory);
  LeaveCriticalSection(&temp_lock);
}

// One line in the log, as the run writes its own: the event that ends it.
void log_ending(DWORD event) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  static LogLine line;  // large: not on the handler thread's stack
  line.begin({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond},
             static_cast<long>(GetCurrentProcessId()));
  line.text("stop: ")
      .text(event == CTRL_BREAK_EVENT ? "Ctrl-Break" : "Ctrl-C")
      .text(" outside the game, temporary files removed; the process ends");
  const std::string_view text = line.finish();
  lock_temps();
  DWORD done = 0;
  if (log_handle != INVALID_HANDLE_VALUE)
    WriteFile(log_handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  LeaveCriticalSection(&temp_lock);
}

// Runs on a thread of its own.
BOOL WINAPI on_console_event(DWORD event) {
  const bool closing =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (!closing) {
    if (game_running.load(std::memory_order_acquire)) return TRUE;
    remove_temp_files();
    log_ending(event);
    // The next handler, the system's own, ends the process with
    // STATUS_CONTROL_C_EXIT (0xC000013A), as a console program ends on Ctrl-C.
    return FALSE;
  }
  console_was_closed.store(true, std::memory_order_release);
  lock_temps();
  if (runner_job == nullptr || !TerminateJobObject(runner_job, 1)) {
    if (runner_process != nullptr) TerminateProcess(runner_process, 1);
  }
  LeaveCriticalSection(&temp_lock);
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

void hold_temp_files() { lock_temps(); }

void release_temp_files() { LeaveCriticalSection(&temp_lock); }

int register_temp_file(const wchar_t* path, HANDLE handle) {
  const std::size_t n = std::wcslen(path);
  if (n >= wide_path_size) return -1;
  lock_temps();
  int slot = -1;
  for (int i = 0; i < win32_temp_slots && slot < 0 && !temps_removed; ++i) {
    if (temp_used[i]) continue;
    std::wmemcpy(temp_paths[i], path, n + 1);
    temp_handles[i] = handle;
    temp_used[i] = true;
    slot = i;
  }
  LeaveCriticalSection(&temp_lock);
  return slot;
}

bool close_temp_handle(int slot, HANDLE handle) {
  lock_temps();
  if (slot >= 0 && slot < win32_temp_slots && temp_used[slot] && temp_handles[slot] == handle)
    temp_handles[slot] = INVALID_HANDLE_VALUE;
  const bool closed = CloseHandle(handle) != 0;
  LeaveCriticalSection(&temp_lock);
  return closed;
}

void forget_temp_file(int slot) {
  lock_temps();
  if (slot >= 0 && slot < win32_temp_slots) temp_used[slot] = false;
  LeaveCriticalSection(&temp_lock);
}

void set_log_handle(HANDLE handle) {
  lock_temps();
  log_handle = handle;
  LeaveCriticalSection(&temp_lock);
}

bool close_log_handle(HANDLE handle) {
  lock_temps();
  if (log_handle == handle) log_handle = INVALID_HANDLE_VALUE;
  const bool closed = CloseHandle(handle) != 0;
  LeaveCriticalSection(&temp_lock);
  return closed;
}

void set_bridge_files(const wchar_t* directory, const wchar_t* file, HANDLE held) {
  lock_temps();
  const std::size_t d = directory != nullptr ? std::wcslen(directory) : 0;
  const std::size_t f = file != nullptr ? std::wcslen(file) : 0;
  if (d < wide_path_size && f < wide_path_size) {
    if (d > 0) std::wmemcpy(bridge_directory, directory, d);
    bridge_directory[d] = L'\0';
    if (f > 0) std::wmemcpy(bridge_file, file, f);
    bridge_file[f] = L'\0';
    bridge_held = held;
  }
  LeaveCriticalSection(&temp_lock);
}

void close_bridge_handle() {
  lock_temps();
  if (bridge_held != INVALID_HANDLE_VALUE) CloseHandle(bridge_held);
  bridge_held = INVALID_HANDLE_VALUE;
  LeaveCriticalSection(&temp_lock);
}

void set_runner_job(HANDLE job, HANDLE process) {
  lock_temps();
  runner_job = job;
  runner_process = process;
  LeaveCriticalSection(&temp_lock);
}

bool console_closed() { return console_was_closed.load(std::memory_order_acquire); }

void set_game_running(bool running) { game_running.store(running, std::memory_order_release); }

void mark_run_finished() {
  if (run_finished != nullptr) SetEvent(run_finished);
}

}  // namespace zentu
