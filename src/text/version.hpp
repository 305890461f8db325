// The program's version, "X.YY". The build defines ZENTU_VERSION from
// project(VERSION) in CMakeLists.txt; every text that shows the version (the
// banner, the bulletin footers, --version, the log's start line) is made from
// this one macro, so that it is spelled nowhere in the sources.
#pragma once

#include <string_view>

#ifndef ZENTU_VERSION
#error "ZENTU_VERSION is not defined: the build passes project(VERSION) as -DZENTU_VERSION"
#endif

namespace zentu {

inline constexpr std::string_view program_version = ZENTU_VERSION;

}  // namespace zentu
