/*
 * Works on the entries of a directory through a handle that keeps it in place, by calling ntdll
 * directly. hold_directory gives that handle; open_in and rename_into resolve a single-component
 * name against it, and list_entries walks it. rename_into and remove_on_close act on an open file,
 * which open_in can supply when asked for DELETE access. The ntdll calls are looked up once and
 * shared through nt(), and each user tests its pointer for null first. Failed statuses of opening
 * and renaming leave as Win32 codes through error_of.
 */
#include "platform/win32/relative_files.hpp"

#include <winternl.h>

#include <cstddef>
#include <cwchar>

#include "platform/host.hpp"

namespace zentu {
namespace {

// Statuses looked at here (ntstatus.h cannot be included beside windows.h).
constexpr NTSTATUS status_not_implemented = static_cast<NTSTATUS>(0xC0000002UL);
constexpr NTSTATUS status_invalid_info_class = static_cast<NTSTATUS>(0xC0000003UL);
constexpr NTSTATUS status_invalid_parameter = static_cast<NTSTATUS>(0xC000000DUL);
constexpr NTSTATUS status_no_such_file = static_cast<NTSTATUS>(0xC000000FUL);
constexpr NTSTATUS status_object_name_collision = static_cast<NTSTATUS>(0xC0000035UL);
constexpr NTSTATUS status_file_is_a_directory = static_cast<NTSTATUS>(0xC00000BAUL);
constexpr NTSTATUS status_not_supported = static_cast<NTSTATUS>(0xC00000BBUL);
// A warning status rather than an error, yet negative as an NTSTATUS, so list_entries has to test
// for it before its general check for status < 0.
constexpr NTSTATUS status_no_more_files = static_cast<NTSTATUS>(0x80000006UL);

// The information classes used, by number: the cross compilers' enumeration
// ends before FileRenameInformationEx (Windows 10 1709 on).
constexpr ULONG file_directory_information = 1;
constexpr ULONG file_rename_information = 10;
constexpr ULONG file_rename_information_ex = 65;
// FileRenameInformationEx's flags.
constexpr ULONG rename_replace_if_exists = 0x1;
constexpr ULONG rename_posix_semantics = 0x2;

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                          PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                          ULONG, PVOID, ULONG);
// The information class is an enumeration passed as a 32-bit integer.
using NtSetInformationFileCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
using NtQueryDirectoryFileCall = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PIO_APC_ROUTINE, PVOID,
                                                  PIO_STATUS_BLOCK, PVOID, ULONG, ULONG, BOOLEAN,
                                                  PUNICODE_STRING, BOOLEAN);
using RtlNtStatusToDosErrorCall = ULONG(NTAPI*)(NTSTATUS);

// The calls of ntdll, which every Windows has loaded in every process;
// taken from it at the first use, since the import libraries of the cross
// compilers are not the same everywhere.
struct NtCalls {
  // A pointer is null where ntdll has no such export; the functions below then report failure
  // instead of calling it.
  NtCreateFileCall create_file = nullptr;
  NtSetInformationFileCall set_information_file = nullptr;
  NtQueryDirectoryFileCall query_directory_file = nullptr;
  RtlNtStatusToDosErrorCall status_to_error = nullptr;
};

template <typename Call>
Call from_ntdll(HMODULE ntdll, const char* name) {
  // A FARPROC is cast to the call's own type through the type that GCC
  // takes as matching every function.
  using AnyFunction = void (*)();
  return ntdll == nullptr
             ? nullptr
             : reinterpret_cast<Call>(reinterpret_cast<AnyFunction>(GetProcAddress(ntdll, name)));
}

// The lookup runs at the first call only, and the initialisation of a local static is thread-safe.
// GetModuleHandleW adds no reference to ntdll, so there is nothing to release.
const NtCalls& nt() {
  static const NtCalls calls = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    NtCalls c;
    c.create_file = from_ntdll<NtCreateFileCall>(ntdll, "NtCreateFile");
    c.set_information_file = from_ntdll<NtSetInformationFileCall>(ntdll, "NtSetInformationFile");
    c.query_directory_file = from_ntdll<NtQueryDirectoryFileCall>(ntdll, "NtQueryDirectoryFile");
    c.status_to_error = from_ntdll<RtlNtStatusToDosErrorCall>(ntdll, "RtlNtStatusToDosError");
    return c;
  }();
  return calls;
}

// Two statuses are mapped by hand because the system's own table turns a taken name into
// ERROR_ALREADY_EXISTS and a directory into ERROR_ACCESS_DENIED, not the codes the header
// promises.
DWORD error_of(NTSTATUS status) {
  if (status == status_object_name_collision) return ERROR_FILE_EXISTS;
  if (status == status_file_is_a_directory) return ERROR_DIRECTORY;
  const NtCalls& calls = nt();
  return calls.status_to_error == nullptr ? ERROR_GEN_FAILURE
                                          : static_cast<DWORD>(calls.status_to_error(status));
}

// A counted string of a name, which must fit a UNICODE_STRING.
bool counted(const wchar_t* name, std::size_t length, UNICODE_STRING& out) {
  // The length field is a 16-bit count of bytes, so 0xfffe, its largest even value, allows 32767
  // characters.
  if (length == 0 || length * sizeof(wchar_t) > 0xfffe) return false;
  // The characters are not copied: name must stay alive and unchanged for as long as out is in
  // use.
  out.Buffer = const_cast<wchar_t*>(name);
  out.Length = static_cast<USHORT>(length * sizeof(wchar_t));
  out.MaximumLength = out.Length;
  return true;
}

// A name of one component: no separator, neither "." nor "..".
bool one_component(const wchar_t* name, std::size_t length) {
  // Names that merely begin with a dot pass, such as .zentu-abc123; the two refused here would
  // lead to the directory itself or to its parent.
  if (length == 0 || (name[0] == L'.' && (length == 1 || (length == 2 && name[1] == L'.'))))
    return false;
  for (std::size_t i = 0; i < length; ++i)
    if (name[i] == L'\\' || name[i] == L'/') return false;
  return true;
}

// Folds ASCII letters only, a (97) to A (65); other characters must be equal to match in
// list_entries.
wchar_t fold(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// FILE_RENAME_INFORMATION, the flags of its Ex form over its first member.
struct RenameInformation {
  // Both forms start at the same byte, so one buffer serves both rename calls.
  union {
    BOOLEAN replace_if_exists;
    ULONG flags;
  };
  HANDLE root_directory;
  // Counted in bytes, not characters; the name after it needs no terminator.
  ULONG name_length;
  WCHAR name[host_name_size];
};

}  // namespace

HANDLE hold_directory(const wchar_t* path, DWORD* error) {
  // With no FILE_FLAG_OVERLAPPED below, the handle is synchronous, so list_entries can query it
  // without an event and find the result ready on return.
  constexpr DWORD held = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE h = CreateFileW(path, held | READ_CONTROL, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Where its descriptor may not be read, it is held all the same (the
  // hard-link rule then trusts no second link there).
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    h = CreateFileW(path, held, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) *error = GetLastError();
  if (h == INVALID_HANDLE_VALUE) return h;
  // FILE_FLAG_BACKUP_SEMANTICS opens plain files as well as directories, so the kind is checked on
  // the handle. Attributes that cannot be read give ERROR_DIRECTORY too.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *error = ERROR_DIRECTORY;
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  *error = ERROR_SUCCESS;
  return h;
}

// Checks the name before any system call, because the system itself would take a longer relative
// path such as sub\A.TXT and walk below the held directory.
HANDLE open_in(HANDLE dir, const wchar_t* name, const OpenRequest& request, DWORD* error) {
  const NtCalls& calls = nt();
  const std::size_t length = std::wcslen(name);
  UNICODE_STRING counted_name;
  if (!one_component(name, length) || !counted(name, length, counted_name)) {
    *error = ERROR_INVALID_NAME;
    return INVALID_HANDLE_VALUE;
  }
  if (calls.create_file == nullptr) {
    *error = ERROR_PROC_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  attributes.RootDirectory = dir;
  attributes.ObjectName = &counted_name;
  // Asks for the match without regard to case that Win32 callers expect; without it a.txt need not
  // find A.TXT.
  attributes.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK io{};
  // Lets callers use ReadFile and WriteFile without an OVERLAPPED. The option requires the
  // SYNCHRONIZE right, hence its addition to the access below.
  ULONG options = FILE_SYNCHRONOUS_IO_NONALERT;
  if (request.file_only) options |= FILE_NON_DIRECTORY_FILE;
  if (request.reparse_point_itself) options |= FILE_OPEN_REPARSE_POINT;
  HANDLE h = nullptr;
  // FILE_CREATE fails on a taken name and FILE_OPEN on a missing one, so no call here overwrites a
  // file or makes one unasked.
  const NTSTATUS status = calls.create_file(
      &h, request.access | SYNCHRONIZE, &attributes, &io, nullptr,
      request.how == OpenIn::new_file ? request.attributes : 0, request.share,
      request.how == OpenIn::new_file ? FILE_CREATE : FILE_OPEN, options, nullptr, 0);
  if (status < 0 || h == nullptr) {
    *error = status < 0 ? error_of(status) : ERROR_GEN_FAILURE;
    return INVALID_HANDLE_VALUE;
  }
  *error = ERROR_SUCCESS;
  return h;
}

DWORD rename_into(HANDLE file, HANDLE dir, const wchar_t* name) {
  const NtCalls& calls = nt();
  const std::size_t length = std::wcslen(name);
  // The length bound keeps the copy below inside info.name, which holds host_name_size characters.
  if (!one_component(name, length) || length >= host_name_size) return ERROR_INVALID_NAME;
  if (calls.set_information_file == nullptr) return ERROR_PROC_NOT_FOUND;
  RenameInformation info{};
  info.flags = rename_replace_if_exists | rename_posix_semantics;
  info.root_directory = dir;
  info.name_length = static_cast<ULONG>(length * sizeof(wchar_t));
  std::wmemcpy(info.name, name, length);
  // Only the used part of the name is passed. On 64-bit Windows the name starts at byte 20, so
  // A.TXT gives 20 + 10 = 30 bytes.
  const auto size = static_cast<ULONG>(offsetof(RenameInformation, name) + info.name_length);
  IO_STATUS_BLOCK io{};
  NTSTATUS status = calls.set_information_file(file, &io, &info, size, file_rename_information_ex);
  // A system or file system without the Ex form (older Windows, FAT, wine)
  // renames as before: the old file replaced, unless another program has it
  // open.
  if (status == status_not_implemented || status == status_invalid_info_class ||
      status == status_invalid_parameter || status == status_not_supported) {
    // All four bytes are cleared first, since the older class reads only the BOOLEAN and the Ex
    // flags must not linger there.
    info.flags = 0;
    info.replace_if_exists = TRUE;
    status = calls.set_information_file(file, &io, &info, size, file_rename_information);
  }
  // A failure outside the four statuses above gets no second try, so a real refusal is reported as
  // it came.
  return status < 0 ? error_of(status) : ERROR_SUCCESS;
}

DWORD remove_on_close(HANDLE file) {
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone) ? ERROR_SUCCESS
                                                                                   : GetLastError();
}

bool list_entries(HANDLE dir, const wchar_t* prefix,
                  void (*found)(const ListedEntry& entry, void* context), void* context) {
  const NtCalls& calls = nt();
  if (calls.query_directory_file == nullptr) return false;
  wchar_t pattern[host_name_size];
  const std::size_t prefix_length = std::wcslen(prefix);
  // Leaves room for the prefix, the asterisk and one character more; a longer prefix fails rather
  // than being cut, which would match too much.
  if (prefix_length + 2 > host_name_size) return false;
  std::wmemcpy(pattern, prefix, prefix_length);
  pattern[prefix_length] = L'*';
  UNICODE_STRING mask;
  counted(pattern, prefix_length + 1, mask);
  // The alignment suits the 64-bit times in the records. The buffer is refilled on each round, so
  // found must copy a name it wants to keep.
  alignas(8) unsigned char buffer[16384];
  // The first call sets the mask and restarts the scan; later ones go on from the position kept
  // with the handle. Two listings over one handle at the same time would disturb each other.
  for (bool first = true;; first = false) {
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = calls.query_directory_file(dir, nullptr, nullptr, nullptr, &io, buffer,
                                                       sizeof buffer, file_directory_information,
                                                       FALSE, first ? &mask : nullptr, first);
    // The first call gives status_no_such_file when nothing matches, so an empty result counts as
    // a successful listing.
    if (status == status_no_more_files || status == status_no_such_file) return true;
    if (status < 0) return false;
    if (io.Information == 0) return true;
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(buffer + at);
      ListedEntry listed;
      listed.name = entry->FileName;
      listed.name_length = entry->FileNameLength / sizeof(wchar_t);
      listed.attributes = entry->FileAttributes;
      listed.written = static_cast<std::uint64_t>(entry->LastWriteTime.QuadPart);
      // The system matched the pattern already; a file system that does
      // not is matched here.
      bool matches = listed.name_length >= prefix_length;
      // For the prefix .ZENTU- seven characters are compared, and .zentu-abc123 matches. An empty
      // prefix matches every entry, . and .. included where the file system lists them.
      for (std::size_t i = 0; matches && i < prefix_length; ++i)
        matches = fold(listed.name[i]) == fold(prefix[i]);
      if (matches) found(listed, context);
      // Offsets count from the current record. Zero marks the last record of this buffer, not of
      // the directory, so the outer loop asks again.
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

}  // namespace zentu
