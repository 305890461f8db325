// Whether a program candidate is a DOS program, told from its first bytes:
// a .com or .exe whose first two bytes are MZ or ZM and that carries no "PE\0\0"
// or "NE" signature at the offset its header gives at 0x3C, or a .com without
// an MZ header (a plain memory image). Windows programs and Windows' own .com
// files (which are PE files) are not DOS programs, nor is any other file.
//
// A host reads the first program_head_size bytes of the candidate (fewer when
// the file is shorter), asks new_header_offset where a signature would lie,
// reads up to new_header_signature_size bytes there (none when that lies past
// the end of the file), and hands both to program_kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zentu {

inline constexpr std::size_t program_head_size = 64;
inline constexpr std::size_t new_header_signature_size = 4;

enum class ProgramKind : std::uint8_t {
  dos_exe,     // MZ or ZM header, no new-executable signature
  dos_image,   // .com without an MZ header
  windows_pe,  // MZ or ZM header pointing at "PE\0\0"
  windows_ne,  // MZ or ZM header pointing at "NE"
  other,       // not a .com or .exe, or an .exe without an MZ header
};

// The little-endian 32-bit offset at 0x3C of an MZ or ZM header; nothing
// when head does not start with MZ or ZM or is too short to hold it.
std::optional<std::uint32_t> new_header_offset(std::span<const std::uint8_t> head);

// file_name: the candidate's name, whose extension (after its last dot,
// case-blind) makes it a .com or .exe candidate; head: its first bytes;
// signature: the bytes read at new_header_offset(head), empty when there is
// none or it lies past the end of the file.
ProgramKind program_kind(std::string_view file_name, std::span<const std::uint8_t> head,
                         std::span<const std::uint8_t> signature);

constexpr bool is_dos_program(ProgramKind kind) {
  return kind == ProgramKind::dos_exe || kind == ProgramKind::dos_image;
}

// A short description for the log and the check mode.
const char* program_kind_text(ProgramKind kind);

}  // namespace zentu
