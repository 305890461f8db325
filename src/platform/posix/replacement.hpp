// Replacing a file: a temporary file that keeps only what it may keep of
// the one it replaces, then takes its name.
#pragma once

#include <sys/types.h>

#include "platform/posix/walk.hpp"

namespace zentu {

// Replacing a file. The running user may replace a target it may write; for
// root, a target with a write bit for anyone (a file that no one may write
// is read-only, as for DOS).
bool root_may_replace(mode_t mode);
// The new file's mode: the old file's permission bits, never setuid, setgid
// or sticky.
mode_t replacement_mode(mode_t old_mode);

struct ReplacementFile {
  int file = -1;
  // The temporary file's name in the place's directory: ".zentu-XXXXXX".
  char temp_name[place_name_size] = {};
};
// Creates the temporary file beside the place's name (".zentu-" and six
// random letters or digits), flock'd while it is written, with the mode and
// (as root) the owner and group that the old file gives it; new_file_mode
// for a name not yet taken. An access ACL inherited from the directory's
// default ACL is removed, so that no named entry lets another account write.
// False when the target may not be replaced or is not a regular file (errno
// EISDIR for a directory, ENXIO for anything else), or on
// any error (nothing is left behind).
bool create_replacement(const HeldPlace& place, uid_t user, mode_t new_file_mode,
                        ReplacementFile* out);
// The temporary file takes the place's name in one step.
bool commit_replacement_at(const HeldPlace& place, const ReplacementFile& file);
// Removes the temporary file.
void discard_replacement_at(const HeldPlace& place, const ReplacementFile& file);

}  // namespace zentu
