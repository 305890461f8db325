// Temporary files of replaced bulletins: ".zentu-" and six random letters
// or digits. A writer holds an flock on its temporary file for as
// long as it writes it; one that is older than stale_after and that no one
// holds is left over from a run that ended without cleaning up (SIGKILL, a
// power loss), and the next run of the same account writing into its
// directory removes it.
#pragma once

#include <cstdint>

namespace zentu {

inline constexpr char temp_file_prefix[] = ".zentu-";
inline constexpr int temp_file_random_length = 6;
// Seconds after its last change that an unlocked temporary file is stale.
inline constexpr std::int64_t stale_after = 60;

// ".zentu-" and exactly six letters or digits; with any_case, in any case
// (a name that a case-blind lookup would take for one).
bool is_temp_file_name(const char* name, bool any_case = false);
// Older than stale_after at now (whole seconds of the calendar clock).
bool is_stale_age(std::int64_t modified, std::int64_t now);
// Takes the writer's lock on a temporary file just made; false when another
// process holds it.
bool lock_temp_file(int fd);
// Removes from the directory held open as directory every stale temporary
// file owned by the effective user that can be locked (another account's,
// root's run included, is never removed); the number removed.
int sweep_stale_temp_files(int directory, std::int64_t now);

}  // namespace zentu
