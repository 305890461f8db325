// Whether a runner's words start the emulator under another account: the
// runner is setpriv with --reuid, or runuser with -u or --user, naming an
// account other than root, among its own words (those before the first
// "--"). Anything else runs as the account that starts it.
#pragma once

#include <cstddef>

namespace zentu {

// argv: the runner's words, argv[0] its program's path; count of them.
bool starts_as_another_account(const char* const* argv, std::size_t count);

}  // namespace zentu
