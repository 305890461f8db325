// The command tail as handed to a runner. An emulator's own command shell
// acts on redirection and pipes, so those characters must not reach it from a
// caller's data; the game started directly keeps its tail unchanged.
#pragma once

namespace zentu {

// Replaces each '<', '>' and '|' in the zero-terminated tail by '_', in place.
void mask_shell_redirection(char* tail);

}  // namespace zentu
