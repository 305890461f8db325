// One run from banner to end, in its fixed order.
#pragma once

#include "platform/host.hpp"

namespace zentu {

// Answers the exit code (0 to 4) the process ends with. log_path: the
// host path of the log (ZENTU_LOG), or nullptr for none.
int run_zentu(Host& host, int argc, const char* const* argv, const char* log_path = nullptr);

}  // namespace zentu
