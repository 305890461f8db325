// One run from banner to end, in its fixed order.
#pragma once

#include "platform/host.hpp"

namespace zentu {

// Answers the exit code (0 to 3) the process ends with.
int run_zentu(Host& host, int argc, const char* const* argv);

}  // namespace zentu
