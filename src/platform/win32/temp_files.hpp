// Temporary files of the Windows host's replaced bulletins: ".zentu-" and
// six letters or digits, hidden, held open by their run with DELETE access
// and shared with no one for deletion. One that another process can open
// for deletion is held by no run; when it is also older than
// win32_stale_after and owned by this account, it was left by a run that
// ended without cleaning up (TerminateProcess, a power loss), and the next
// run writing into its directory removes it. Another account's is never
// removed.
#pragma once

#include <windows.h>

#include <cstdint>

namespace zentu {

// Seconds after its last write that a temporary file no one holds is stale.
inline constexpr std::int64_t win32_stale_after = 60;

// ".zentu-" and exactly six ASCII letters or digits.
bool is_temp_file_name(const wchar_t* name);
// Last written more than win32_stale_after seconds before now (both in
// 100-nanosecond ticks of FILETIME).
bool is_stale_write(std::uint64_t written, std::uint64_t now);
// Removes from the held directory dir (relative_files.hpp) every stale
// temporary file owned by self or by owner (the account and its token's
// default owner), each opened and removed through dir; the number removed.
int sweep_stale_temp_files(HANDLE dir, PSID self, PSID owner, std::uint64_t now);
// The clock as FILETIME ticks.
std::uint64_t file_time_now();

}  // namespace zentu
