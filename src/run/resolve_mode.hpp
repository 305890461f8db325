// How a step's resolve half is called: by the run, for what its act half
// then opens (nothing more is asked of the host), or by --check, for what
// that open would meet (asked of the host, nothing opened for writing).
#pragma once

namespace zentu {

enum class ResolveMode : unsigned char { run, check };

}  // namespace zentu
