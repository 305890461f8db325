// Console control events of the Windows host, handled as the POSIX host
// handles its signals. While the game runs, every event is the game's (it
// shares the console and hears the event itself), and the run goes on to its
// end. Otherwise Ctrl-C and Ctrl-Break end the run after the temporary files
// are removed and a line is logged (the process then ends as the system ends
// a console program on Ctrl-C, with 0xC000013A); closing the console,
// logging off and shutting down let the run finish in the time the system
// grants, and remove the temporary files when that time runs short.
#pragma once

#include <windows.h>

namespace zentu {

// Temporary files that an event ending the run removes.
inline constexpr int win32_temp_slots = 8;

void install_console_event_handling();

// While held (by this thread, any number of times), no event removes
// temporary files: a file is made and registered under it, so that an event
// in between cannot miss it.
void hold_temp_files();
void release_temp_files();
// Takes a slot for the temporary file at path (copied), held open as handle
// (with DELETE access, shared with no one for deletion); -1 when all are
// taken, and once an event has removed the temporary files (the run is
// ending). An event ending the run removes it through the handle.
int register_temp_file(const wchar_t* path, HANDLE handle);
// Closes the slot's handle so that no event uses it any more (it then
// removes the file by name); false when CloseHandle fails.
bool close_temp_handle(int slot, HANDLE handle);
void forget_temp_file(int slot);

// The run's log (an append handle), where an event that ends the run
// writes its line; close_log_handle closes it so that no event uses it.
void set_log_handle(HANDLE handle);
bool close_log_handle(HANDLE handle);

// The serial bridge's private directory and configuration, held open as
// held: an event that ends the run closes held and removes both; nullptrs
// forget them. close_bridge_handle closes held so that no event uses it.
void set_bridge_files(const wchar_t* directory, const wchar_t* file, HANDLE held);
void close_bridge_handle();
// The runner's job (or, without one, its process) while the serial bridge
// relays: a closed console (also logoff and shutdown) ends it at once, so
// that the run can rebuild what it can before the system ends this process.
void set_runner_job(HANDLE job, HANDLE process);
// Whether a close, logoff or shutdown event has come.
bool console_closed();

// Whether the game is running now.
void set_game_running(bool running);
// The run has closed its files: a waiting close event may let it end.
void mark_run_finished();

}  // namespace zentu
