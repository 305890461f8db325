// The drives a run can reach: each mapped drive letter and the host
// directory of its root, in letter order. The resolve half of the run's
// start for the set-up report (the run itself looks up only the drives its
// paths name).
#pragma once

#include "platform/host.hpp"
#include "text/drive_letter.hpp"

namespace zentu {

struct DriveReport {
  struct Drive {
    char letter = '\0';
    // The root as the host spells it; a drive-letter host's root may be the
    // bare drive ("C:"), which is the directory "C:\".
    HostDirectory root;
    bool bare_drive = false;
  };
  Drive drives[drive_count];
  int count = 0;
};

// Looks up the root of every drive A: to Z: (Host::find_directory); changes
// nothing.
void resolve_drives(Host& host, DriveReport& report);

}  // namespace zentu
