// Files of the Windows host reached relative to a directory held open, as
// the POSIX host works from its directory descriptors: the directory is
// opened once, checked through its handle, and every name in it is then
// opened, made, renamed to and removed through that handle (the system's own
// calls, NtCreateFile and NtSetInformationFile with a root directory), so
// that a link put on the directory's path after the check changes nothing.
//
// The held directory is shared for reading and writing but not for
// deletion: while it is held, no one can rename it, remove it or put another
// in its place.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace zentu {

// The directory at path (a wide path as the W functions take it) opened to
// be held: listed, traversed, its attributes and its security descriptor
// read (the last where the account may read it). The handle, or INVALID_HANDLE_VALUE with *error the
// system's code (ERROR_DIRECTORY for a file).
HANDLE hold_directory(const wchar_t* path, DWORD* error);

// The NtCreateFile dispositions used here.
enum class OpenIn : std::uint8_t {
  existing,  // the entry must exist (FILE_OPEN)
  new_file,  // the entry must not exist (FILE_CREATE): no link is ever followed
};

// What an entry of a held directory is opened for.
struct OpenRequest {
  ACCESS_MASK access = 0;  // SYNCHRONIZE is added: the handle does synchronous I/O
  ULONG share = 0;
  OpenIn how = OpenIn::existing;
  ULONG attributes = FILE_ATTRIBUTE_NORMAL;  // of a new file
  bool file_only = true;                     // a directory does not open
  bool reparse_point_itself = false;         // a link is opened, not followed
};

// name (one component, no separator) in the held directory dir, opened as
// asked: the handle, or INVALID_HANDLE_VALUE with *error the Win32 code of
// the system's status (ERROR_FILE_NOT_FOUND for a missing entry,
// ERROR_FILE_EXISTS for a new file whose name is taken, ERROR_DIRECTORY for a
// directory when file_only).
HANDLE open_in(HANDLE dir, const wchar_t* name, const OpenRequest& request, DWORD* error);

// The open file takes name in the held directory dir in one step, replacing
// a file of that name (POSIX semantics where the system has them: the old
// file goes even while another program holds it open with delete sharing).
// The file must have been opened with DELETE access. ERROR_SUCCESS or the
// Win32 code of the system's status.
DWORD rename_into(HANDLE file, HANDLE dir, const wchar_t* name);

// The open file (opened with DELETE access) is removed when its last handle
// closes. ERROR_SUCCESS or the system's code.
DWORD remove_on_close(HANDLE file);

// One entry of a listing.
struct ListedEntry {
  const wchar_t* name = nullptr;  // not terminated: name_length characters
  std::size_t name_length = 0;
  DWORD attributes = 0;
  std::uint64_t written = 0;  // last write, FILETIME ticks
};

// Calls found(entry, context) for every entry of the held directory dir
// whose name begins with prefix (case ignored, as the system compares).
// False when the directory could not be listed.
bool list_entries(HANDLE dir, const wchar_t* prefix,
                  void (*found)(const ListedEntry& entry, void* context), void* context);

}  // namespace zentu
