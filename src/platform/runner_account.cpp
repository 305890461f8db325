// Recognising setpriv and runuser at the head of a runner's words.
#include "platform/runner_account.hpp"

#include <string_view>

namespace zentu {
namespace {

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool another_account(std::string_view account) {
  return !account.empty() && account != "root" && account != "0";
}

}  // namespace

bool starts_as_another_account(const char* const* argv, std::size_t count) {
  if (count == 0 || argv[0] == nullptr) return false;
  const std::string_view program = file_name(argv[0]);
  std::string_view long_option;
  std::string_view short_option;
  if (program == "setpriv") {
    long_option = "--reuid";
  } else if (program == "runuser") {
    long_option = "--user";
    short_option = "-u";
  } else {
    return false;
  }
  // The account named last counts, as the tools take it.
  bool switched = false;
  for (std::size_t i = 1; i < count && argv[i] != nullptr; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") return switched;
    const bool takes_next = word == long_option || (!short_option.empty() && word == short_option);
    if (takes_next) {
      if (i + 1 >= count || argv[i + 1] == nullptr) return false;
      switched = another_account(argv[++i]);
    } else if (word.size() > long_option.size() &&
               word.substr(0, long_option.size()) == long_option &&
               word[long_option.size()] == '=') {
      switched = another_account(word.substr(long_option.size() + 1));
    }
  }
  // No "--": the tool's own words cannot be told from the emulator's.
  return false;
}

}  // namespace zentu
