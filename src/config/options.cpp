// Leading options.
#include "config/options.hpp"

#include <cstring>

namespace zentu {
namespace {

constexpr std::string_view drop_file_prefix = "--drop-file=";

bool starts_with(const char* text, std::string_view prefix) {
  return std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

// Takes one option into options; false on a problem (recorded there).
bool take_option(const char* argument, Options& options) {
  const std::string_view a = argument;
  if (a == "--check") {
    options.check = true;
    return true;
  }
  if (a == "--help") {
    options.help = true;
    return true;
  }
  if (a == "--version") {
    options.version = true;
    return true;
  }
  if (starts_with(argument, drop_file_prefix)) {
    const char* path = argument + drop_file_prefix.size();
    if (*path == '\0') {
      options.problem = OptionProblem::empty_drop_file;
      options.problem_argument = argument;
      return false;
    }
    options.drop_file = path;
    return true;
  }
  options.problem = OptionProblem::unknown;
  options.problem_argument = argument;
  return false;
}

}  // namespace

Options parse_options(int argc, const char* const* argv) {
  Options options;
  int i = 1;
  while (i < argc && starts_with(argv[i], "--")) {
    if (argv[i][2] == '\0') {  // "--" ends the options
      ++i;
      break;
    }
    if (!take_option(argv[i], options)) {
      options.first_positional = i + 1;
      return options;
    }
    ++i;
  }
  // With no argv at all (argc 0) there is nothing positional either.
  options.first_positional = i > argc ? argc : i;
  return options;
}

}  // namespace zentu
