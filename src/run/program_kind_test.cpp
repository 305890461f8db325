/*
 * Builds small program files in memory and checks which kind each is told to be, under .com and
 * .exe names. exe writes the header, its offset and a mark; kind_of then cuts the bytes into head
 * and signature as a host would, so new_header_offset and program_kind are tested together. The
 * tables put marks and offsets just inside and just past the end of the file. The last tests take
 * the offset reader and the description texts on their own.
 */
#include "run/program_kind.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace zentu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A literal passed here ends at its first zero byte, so the samples hold none; a mark with zeros
// needs a string_view of given length.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An MZ (or ZM) file of size bytes whose header gives offset at 0x3C, with
// mark written at mark_at.
Bytes exe(std::size_t size, std::uint32_t offset, std::string_view mark = "",
          std::size_t mark_at = 0, std::string_view magic = "MZ") {
  // At least 0x40 bytes at first, so that the header and offset can be written even for a smaller
  // size; the last resize cuts the file down again.
  Bytes file(std::max<std::size_t>(size, 0x40), 0);
  file[0] = static_cast<std::uint8_t>(magic[0]);
  file[1] = static_cast<std::uint8_t>(magic[1]);
  for (std::size_t i = 0; i < 4; ++i) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    file[0x3C + i] = static_cast<std::uint8_t>(offset >> (8 * i));
  }
  for (std::size_t i = 0; i < mark.size(); ++i) {
    if (mark_at + i >= file.size()) file.resize(mark_at + i + 1, 0);
    file[mark_at + i] = static_cast<std::uint8_t>(mark[i]);
  }
  // Cuts off what lies past size, which makes the truncated samples: size 0x83 with "PE\0\0" at
  // 0x80 keeps only 'P', 'E' and one zero.
  file.resize(size);
  return file;
}

// What a host does: read the head, then the signature where the header says.
ProgramKind kind_of(std::string_view name, const Bytes& file) {
  const std::span<const std::uint8_t> all(file);
  const auto head = all.first(std::min(file.size(), program_head_size));
  std::span<const std::uint8_t> signature;
  // An offset equal to the size or past it leaves signature empty. The test also guards subspan,
  // which must not start past the end, and keeps the subtraction below from wrapping.
  if (auto offset = new_header_offset(head); offset && *offset < file.size()) {
    signature = all.subspan(
        *offset, std::min<std::size_t>(new_header_signature_size, file.size() - *offset));
  }
  return program_kind(name, head, signature);
}

// Each mark is tried where it just fits and one byte shorter. "PE\0\0" at 0x80 needs 0x84 bytes
// and "NE" at 0x40 needs 0x42; with one byte less the file falls back to dos_exe.
TEST(ProgramKind, Headers) {
  const std::string_view pe("PE\0\0", 4);
  struct Case {
    const char* what;
    Bytes file;
    ProgramKind want;
  } cases[] = {
      {"DOS exe, offset 0", exe(600, 0), ProgramKind::dos_exe},
      {"DOS exe, offset into its code", exe(600, 0x100, "\xb4\x4c\xcd\x21", 0x100),
       ProgramKind::dos_exe},
      {"ZM header", exe(600, 0, "", 0, "ZM"), ProgramKind::dos_exe},
      {"PE", exe(0x200, 0x80, pe, 0x80), ProgramKind::windows_pe},
      {"PE behind a ZM header", exe(0x200, 0x80, pe, 0x80, "ZM"), ProgramKind::windows_pe},
      {"PE at the last four bytes", exe(0x84, 0x80, pe, 0x80), ProgramKind::windows_pe},
      {"PE cut short", exe(0x83, 0x80, pe, 0x80), ProgramKind::dos_exe},
      {"PE without its zero bytes", exe(0x200, 0x80, "PEXX", 0x80), ProgramKind::dos_exe},
      {"NE", exe(0x200, 0x40, "NE", 0x40), ProgramKind::windows_ne},
      {"NE at the last two bytes", exe(0x42, 0x40, "NE", 0x40), ProgramKind::windows_ne},
      {"NE cut short", exe(0x41, 0x40, "NE", 0x40), ProgramKind::dos_exe},
      {"LE is not one of them", exe(0x200, 0x80, "LE", 0x80), ProgramKind::dos_exe},
      {"offset at the end", exe(0x200, 0x200), ProgramKind::dos_exe},
      {"offset far past the end", exe(0x200, 0xFFFFFFFFu), ProgramKind::dos_exe},
      {"header cut before its offset", exe(0x3F, 0), ProgramKind::dos_exe},
      {"MZ alone", bytes("MZ"), ProgramKind::dos_exe},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kind_of("KDV.EXE", c.file), c.want) << c.what;
    // A .com with an MZ header is what its header says: Windows' own .com
    // files are PE files.
    EXPECT_EQ(kind_of("KDV.COM", c.file), c.want) << c.what << " as .com";
  }
}

// Without MZ or ZM the content decides nothing, so one file has two answers: a memory image as
// .com, and no DOS program as .exe. An empty file counts as an image too.
TEST(ProgramKind, WithoutHeader) {
  struct Case {
    const char* what;
    Bytes file;
    ProgramKind com, exe;
  } cases[] = {
      {"machine code", bytes("\xb4\x4c\xcd\x21"), ProgramKind::dos_image, ProgramKind::other},
      {"empty", bytes(""), ProgramKind::dos_image, ProgramKind::other},
      {"one byte M", bytes("M"), ProgramKind::dos_image, ProgramKind::other},
      {"mz in lower case", bytes("mz\x90\x90"), ProgramKind::dos_image, ProgramKind::other},
      {"ELF",
       bytes("\x7f"
             "ELF\x02\x01\x01"),
       ProgramKind::dos_image, ProgramKind::other},
      {"script", bytes("#!/bin/sh\n"), ProgramKind::dos_image, ProgramKind::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kind_of("KDV.COM", c.file), c.com) << c.what;
    EXPECT_EQ(kind_of("KDV.EXE", c.file), c.exe) << c.what;
  }
}

// Each name is tried with a file that has a header and with one that has none, so a name that is
// neither .com nor .exe must give other for both.
TEST(ProgramKind, Extension) {
  const Bytes dos = exe(600, 0);
  const Bytes image = bytes("\xb4\x4c\xcd\x21");
  struct Case {
    const char* name;
    ProgramKind dos, image;
  } cases[] = {
      {"KDV.EXE", ProgramKind::dos_exe, ProgramKind::other},
      {"kdv.exe", ProgramKind::dos_exe, ProgramKind::other},
      {"Kdv.eXe", ProgramKind::dos_exe, ProgramKind::other},
      {"KDV.com", ProgramKind::dos_exe, ProgramKind::dos_image},
      {"A.B.COM", ProgramKind::dos_exe, ProgramKind::dos_image},
      {"KDV", ProgramKind::other, ProgramKind::other},
      {"KDV.", ProgramKind::other, ProgramKind::other},
      {"KDV.BAT", ProgramKind::other, ProgramKind::other},
      {"KDV.EXE.sh", ProgramKind::other, ProgramKind::other},
      {"KDV.EX", ProgramKind::other, ProgramKind::other},
      {"KDV.EXEC", ProgramKind::other, ProgramKind::other},
      {"GAME.EXE/KDV", ProgramKind::other, ProgramKind::other},
      {"GAME.COM\\KDV", ProgramKind::other, ProgramKind::other},
      {"", ProgramKind::other, ProgramKind::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kind_of(c.name, dos), c.dos) << c.name;
    EXPECT_EQ(kind_of(c.name, image), c.image) << c.name;
  }
}

TEST(NewHeaderOffset, LittleEndianAt0x3C) {
  Bytes head = exe(64, 0x12345678);
  EXPECT_EQ(new_header_offset(head), 0x12345678u);
  // "MY" is no header, so nothing may be answered although the four offset bytes still stand in
  // place.
  head[1] = 'Y';
  EXPECT_EQ(new_header_offset(head), std::nullopt);
  EXPECT_EQ(new_header_offset(exe(64, 0x80, "", 0, "ZM")), 0x80u);
  // The offset's last byte is the head's 64th.
  EXPECT_EQ(new_header_offset(std::span<const std::uint8_t>(exe(64, 0xFF000080u)).first(63)),
            std::nullopt);
  EXPECT_EQ(new_header_offset(Bytes{}), std::nullopt);
}

TEST(ProgramKindText, DosOrNot) {
  for (ProgramKind k : {ProgramKind::dos_exe, ProgramKind::dos_image}) {
    EXPECT_TRUE(is_dos_program(k));
    // rfind from position 0 can match only at the start, so this tests a prefix. The two loops
    // together go through all five kinds and hold the texts to what is_dos_program says.
    EXPECT_EQ(std::string(program_kind_text(k)).rfind("DOS program", 0), 0u);
  }
  for (ProgramKind k : {ProgramKind::windows_pe, ProgramKind::windows_ne, ProgramKind::other}) {
    EXPECT_FALSE(is_dos_program(k));
    EXPECT_EQ(std::string(program_kind_text(k)).rfind("not a DOS program", 0), 0u);
  }
}

}  // namespace
}  // namespace zentu
