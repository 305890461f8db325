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

// path as UTF-16 with '\' between components; a bare "X:" becomes "X:\"
// (its root, not the drive's current directory). False when it does not fit.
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

// A name that Windows takes for a device wherever it stands: CON, PRN, AUX,
// NUL, COM1 to COM9, LPT1 to LPT9, in any case, with any extension.
bool is_device_name(std::string_view name);

// The host-neutral kind of a GetLastError value.
HostError host_error_from_win32(DWORD error);
HostError last_host_error();

}  // namespace zentu
