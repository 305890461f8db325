// The banner and the two usage texts.
#pragma once

#include <string_view>

#include "text/version.hpp"

namespace zentu {

// The version is joined in as an adjacent literal, so ZENTU_VERSION must be a quoted string macro.
inline constexpr std::string_view banner_line =
    "Zentu v" ZENTU_VERSION " - BBS Interface Package for Kardovance\n";
// Unlike banner_line, this ends without a newline; whoever writes it supplies the line end.
inline constexpr std::string_view banner_notice =
    "Copyright (c) 2026 The Zentu developers.  Free software (MIT).";
// Pins the notice at 62 characters: an edit that changes its length fails to compile until the
// count is changed with it.
static_assert(banner_notice.size() == 62);

inline constexpr std::string_view long_usage_text =
    "Invalid number of commandline parameters passed.\n\n"
    "Zentu [path] [option] [baud] [port] [time] [first] [last] [Type 7]\n\n"
    "where:\n"
    "path   - complete DOS path to Kardovance\n"
    "option - see Kardovance docs.  (normally /C)\n"
    "baud   - enter locked baud or *B\n"
    "port   - enter com port COM1=1 or *P\n"
    "time   - enter time in door or *T\n"
    "first  - User first name or *F\n"
    "last   - User last name or *L\n"
    "Type 7 - Additional Options Available (i.e. *M)\n\n";

// Ends with one newline, where the long text ends with two.
inline constexpr std::string_view short_usage_text =
    "Invalid number of commandline parameters passed.\n\n"
    "Zentu [path] [option]\n\n"
    "where:\n"
    "path   - complete DOS path to Kardovance\n"
    "option - see Kardovance docs.  (normally /C)\n";

}  // namespace zentu
