// The command tail as handed to a runner.
#include "config/runner_tail.hpp"

namespace zentu {

void mask_shell_redirection(char* tail) {
  for (char* p = tail; *p != '\0'; ++p) {
    if (*p == '<' || *p == '>' || *p == '|') *p = '_';
  }
}

}  // namespace zentu
