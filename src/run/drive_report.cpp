// The drives a run can reach.
#include "run/drive_report.hpp"

#include <string_view>

namespace zentu {

void resolve_drives(Host& host, DriveReport& report) {
  report.count = 0;
  for (int d = 1; d <= drive_count; ++d) {
    const char root[] = {drive_letter(d), ':', '\\', '\0'};
    // A slot is filled in place but kept only by the increment below: with C: and E: mapped, C
    // fills slot 0, D finds no root, and E takes slot 1.
    DriveReport::Drive& drive = report.drives[report.count];
    if (!host.find_directory(root, drive.root)) continue;
    const std::string_view path(drive.root.path);
    drive.letter = root[0];
    drive.bare_drive = path.size() == 2 && path[1] == ':';
    ++report.count;
  }
}

}  // namespace zentu
