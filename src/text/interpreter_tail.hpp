// A command tail made inert for the command interpreter that will read it.
//
// A program started directly gets its tail byte for byte; two starts put a
// command interpreter in between, and a caller's value must not become a
// command there:
// - a runner's {tail}: an emulator such as DOSBox runs its -c words as lines
//   of its AUTOEXEC batch, so a line end starts a new command, '<', '>' and
//   '|' redirect, and "%NAME%" expands (its batch reader makes "%%" one '%');
// - a batch file's tail (Windows: cmd.exe /d /v:off /s /c ""PATH" TAIL"):
//   '%' expands inside and outside quotes and "%%" stays two there, so it
//   cannot be doubled, only masked; with '"' masked the tail never changes
//   the quote state. ',', ';' and '=' still split the batch file's words.
#pragma once

#include <cstddef>
#include <string_view>

namespace zentu {

// The byte every masked byte becomes.
inline constexpr char masked_byte = '_';

// Bytes below 32 and 127, '<', '>' and '|'.
bool runner_masks(unsigned char c);
// Bytes below 32 and 127, '%', '"', '&', '^', '|', '<', '>', '(', ')', '!'.
bool batch_masks(unsigned char c);

// tail for a runner into out (size bytes, terminator included): each byte
// runner_masks as '_', each '%' doubled, every other byte as it is. The
// result has at most twice the tail's length. False, and out empty, when it
// does not fit.
bool mask_runner_tail(std::string_view tail, char* out, std::size_t size);

// Each byte of the zero-terminated tail that batch_masks made '_', in place.
void mask_batch_tail(char* tail);

// Whether a word may stand on a batch file's command line (its path, a
// runner's word): cmd.exe expands '%' and '!' even inside quotes, and a
// '"' would end them, so a word holding any of the three is not passed.
bool batch_passes_word(std::string_view word);

}  // namespace zentu
