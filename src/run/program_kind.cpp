// Telling a DOS program from its first bytes.
#include "run/program_kind.hpp"

#include "text/ascii_case.hpp"

namespace zentu {
namespace {

// The field takes four bytes from here, so a head needs 0x3C + 4 = 64 bytes, the same as
// program_head_size, before the offset can be read.
constexpr std::size_t new_header_offset_at = 0x3C;

enum class Extension : std::uint8_t { com, exe, other };

Extension extension_of(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return Extension::other;
  const std::string_view ext = file_name.substr(dot + 1);
  // A dot in a directory's name is no extension: the last dot of "GAME.EXE/KDV" leaves "EXE/KDV",
  // and its separator shows that the file itself has none.
  if (ext.find_first_of("/\\") != std::string_view::npos) return Extension::other;
  if (same_ignoring_case(ext, "com")) return Extension::com;
  if (same_ignoring_case(ext, "exe")) return Extension::exe;
  return Extension::other;
}

bool has_mz_header(std::span<const std::uint8_t> head) {
  if (head.size() < 2) return false;
  return (head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M');
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view mark) {
  if (bytes.size() < mark.size()) return false;
  for (std::size_t i = 0; i < mark.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(mark[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::uint32_t> new_header_offset(std::span<const std::uint8_t> head) {
  if (!has_mz_header(head) || head.size() < new_header_offset_at + 4) return std::nullopt;
  std::uint32_t offset = 0;
  // Goes from the highest byte down, so the bytes 80 00 00 00 build 0x80. The test comes before
  // the decrement, which lets an unsigned i count 3, 2, 1, 0 and stop.
  for (std::size_t i = 4; i-- > 0;) {
    offset = (offset << 8) | head[new_header_offset_at + i];
  }
  return offset;
}

ProgramKind program_kind(std::string_view file_name, std::span<const std::uint8_t> head,
                         std::span<const std::uint8_t> signature) {
  const Extension ext = extension_of(file_name);
  if (ext == Extension::other) return ProgramKind::other;
  if (!has_mz_header(head)) {
    return ext == Extension::com ? ProgramKind::dos_image : ProgramKind::other;
  }
  // A signature counts only behind a readable offset; with a head under 64 bytes an MZ program
  // stays dos_exe whatever signature holds.
  if (new_header_offset(head)) {
    // The length is spelled out because the bare literal would end at its first zero byte and take
    // "PEXX" for a PE mark.
    if (starts_with(signature, std::string_view("PE\0\0", 4))) return ProgramKind::windows_pe;
    if (starts_with(signature, "NE")) return ProgramKind::windows_ne;
  }
  return ProgramKind::dos_exe;
}

const char* program_kind_text(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::dos_exe:
      return "DOS program (MZ header)";
    case ProgramKind::dos_image:
      return "DOS program (.com memory image)";
    case ProgramKind::windows_pe:
      return "not a DOS program (Windows PE)";
    case ProgramKind::windows_ne:
      return "not a DOS program (Windows NE)";
    case ProgramKind::other:
      return "not a DOS program";
  }
  return "not a DOS program";
}

}  // namespace zentu
