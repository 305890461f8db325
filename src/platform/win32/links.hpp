// The link rule of the Windows host: a name-surrogate reparse point
// (symbolic link, junction, mount point) on the way to a file is followed
// only when it is owned by the running account, by Administrators or by
// SYSTEM, and, for a place found through a mapped drive, only when the file
// it leads to lies inside a mapped drive's root. Other reparse points (cloud
// placeholders, deduplicated files ...) are ordinary files.
//
// A path is looked at through the handle opened on it: when the system's
// final path of that handle is the path itself (case ignored, short names
// made long), nothing on the way was a link and nothing more is asked. Only
// otherwise are the components walked, each reparse point among them judged
// by its owner, and the final path compared with the roots' final paths.
//
// A hard link is no reparse point: a file with more than one is opened only
// when no other account can have made the link, as on POSIX.
#pragma once

#include <windows.h>

#include <cstddef>

namespace zentu {

// The owners whose links are followed: self (the running account),
// Administrators and SYSTEM.
bool link_owner_trusted(PSID owner, PSID self);
// A reparse point of this tag leads to another name (a link, a junction, a
// mount point). Tag 0 is one that the system did not tell (wine reports
// its host's symbolic links so): it is taken for a link.
bool reparse_tag_is_link(DWORD tag);

// Whether a file with link_count hard links may be opened: one link always;
// more only when no other account can have made the link: the file is owned
// by the running account (self, or default_owner, the owner its token gives
// the files it makes), and directory, the security descriptor (owner and
// DACL) of the directory it was found in, is owned by such an account or by
// Administrators, SYSTEM or TrustedInstaller and grants no other principal
// the right to add an entry to it (FILE_ADD_FILE, or WRITE_DAC, WRITE_OWNER,
// GENERIC_WRITE or GENERIC_ALL, by which one can take that right). A null
// DACL grants everyone everything; a descriptor not told (nullptr) trusts
// nothing.
bool hard_links_trusted(DWORD link_count, PSID file_owner, PSECURITY_DESCRIPTOR directory,
                        PSID self, PSID default_owner);

// The final path of an open file or directory, in the form that paths are
// compared in: without "\\?\", a UNC path as "\\server\share\...". False
// when the system cannot tell it, it does not fit, or that path does not
// lead to this very file (volume and file index) when opened again: a
// system that works the answer out from the path it was opened by (wine)
// may name another directory than the one the handle holds once a link on
// that path has changed.
bool final_path_of(HANDLE h, wchar_t* out, std::size_t capacity);
// path with "\\?\" (and "\\?\UNC\") taken off, '/' as '\', short names made
// long where the system can; false when it does not fit.
bool comparable_path(const wchar_t* path, wchar_t* out, std::size_t capacity);
// A comparable path as the system takes it: in its extended form when long;
// false when it does not fit.
bool system_form(const wchar_t* path, wchar_t* out, std::size_t capacity);
// path (as the system takes it), opened again now, is the file or
// directory open as h.
bool leads_to(const wchar_t* path, HANDLE h);
// a and b are one file: the same volume and file index there.
bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b);
// a and b are one path, ASCII case ignored, a final '\' not counted.
bool same_path(const wchar_t* a, const wchar_t* b);
// Where the components below a path's root begin: after "X:\" or after
// "\\server\share\"; 0 when the path has neither.
std::size_t first_component(const wchar_t* path);
// path is root or lies below it, compared as same_path compares.
bool path_inside(const wchar_t* path, const wchar_t* root);

// What the rule says of the reparse points on path's way: none (ERROR_SUCCESS)
// or ERROR_CANT_RESOLVE_FILENAME for one whose owner is not trusted or
// cannot be told. saw_link (when given) tells whether there was one.
DWORD links_owned_trusted(const wchar_t* path, PSID self, bool* saw_link = nullptr);

}  // namespace zentu
