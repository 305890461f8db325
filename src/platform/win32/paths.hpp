// Host paths of the Windows host: code page 437 bytes with '/' between
// components ("C:/BBS/KDV", "C:" for a drive's root), as the drive model
// builds them, and the UTF-16 paths the W functions take.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "platform/host.hpp"

namespace zentu {

// Room for a wide host path with its terminator.
inline constexpr std::size_t wide_path_size = host_path_size;

// From this many characters on, an absolute path is given to the system in
// its extended form ("\\?\C:\...", "\\?\UNC\server\..."), which has no
// MAX_PATH limit; shorter ones keep their plain form, which every call and
// every program takes.
inline constexpr std::size_t plain_path_limit = MAX_PATH - 12;
// The longest plain path of a program that CreateProcessW starts, and of the
// directory it starts in (MAX_PATH with its terminator; a directory with its
// final separator too).
inline constexpr std::size_t start_path_limit = MAX_PATH - 1;
inline constexpr std::size_t start_directory_limit = MAX_PATH - 2;

// path as UTF-16 with '\' between components; a bare "X:" becomes "X:\"
// (its root, not the drive's current directory); a long absolute path in
// its extended form. False when it does not fit.
bool wide_path(const char* path, wchar_t* out, std::size_t capacity);
// dir + '\' + name as UTF-16. False when it does not fit.
bool wide_path_in(const char* dir, const char* name, wchar_t* out, std::size_t capacity);
// A wide path or name in code page 437 with '/' between components; false
// when a character has no byte in code page 437 or it does not fit.
bool narrow_path(const wchar_t* path, char* out, std::size_t size);

// A name Windows gives one file as it stands: not empty, no character below
// 32, none of '*', '?', '<', '>', '|', '"', ':' (a stream, or a drive), '\\'
// or '/', and no final dot or blank (Windows drops those, so that
// "RANKS.TXT." would be "RANKS.TXT"). "." and ".." are no file's name.
bool is_windows_file_name(std::string_view name);

// A name that Windows takes for a device wherever it stands, in some
// version or other: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and
// LPT0 to LPT9, COM and LPT with a superscript 1, 2 or 3, in any ASCII case,
// with or without an extension, blanks before the extension not counted.
// The UTF-16 form judges a name as the system sees it; the code page 437
// form (where only the superscript 2, byte 0xFD, exists) converts each byte.
bool is_device_name(std::wstring_view name);
bool is_device_name(std::string_view name);

// Why a device's name names no file here: HostError::not_a_file with a
// code of the application range (bit 29) that error_text tells as
// device_name_reason.
inline constexpr int device_name_code = 0x20000001;
inline constexpr const char* device_name_reason =
    "A device's name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9, COM or LPT "
    "with a superscript digit), which Windows opens as the device";
HostError device_name_error();

// The host-neutral kind of a GetLastError value.
HostError host_error_from_win32(DWORD error);
HostError last_host_error();

}  // namespace zentu
