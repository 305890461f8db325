// The Windows host: files at resolved places, each opened relative to its
// directory held open, and bulletins replaced whole.
#include <aclapi.h>

#include <cstring>
#include <cwchar>

#include "platform/win32/host.hpp"
#include "platform/win32/links.hpp"
#include "platform/win32/relative_files.hpp"
#include "platform/win32/temp_files.hpp"

namespace zentu {
namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The old file's attributes that a replacement keeps; a read-only one is
// never replaced.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD retry_pause_ms = 50;
// ".zentu-" and six characters, as on every host.
constexpr wchar_t temp_prefix[] = L".zentu-";
constexpr int temp_suffix_length = 6;

Opened failed(HostError e) {
  Opened o;
  o.error = e;
  return o;
}

HostError kind_only(HostError::Kind kind) {
  HostError e;
  e.kind = kind;
  return e;
}

bool wide_place(const Place& place, wchar_t* out) {
  return wide_path(place.path, out, wide_path_size);
}

// 100-nanosecond intervals since 1601 as whole seconds since 1970.
Seconds unix_seconds(const FILETIME& t) {
  const ULONGLONG ticks = (ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime;
  constexpr ULONGLONG ticks_per_second = 10000000ULL;
  constexpr ULONGLONG epoch_gap = 11644473600ULL;
  return static_cast<Seconds>(ticks / ticks_per_second) - static_cast<Seconds>(epoch_gap);
}

// A name that no other run is using now: six characters from a counter
// mixed with the clock and the process id.
void temp_name(wchar_t (&out)[host_name_size], unsigned attempt) {
  static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  const std::size_t prefix_length = sizeof temp_prefix / sizeof temp_prefix[0] - 1;
  std::wmemcpy(out, temp_prefix, prefix_length);
  ULONGLONG mix = GetTickCount64() * 2654435761ULL + GetCurrentProcessId() * 40503ULL + attempt;
  wchar_t* at = out + prefix_length;
  for (int i = 0; i < temp_suffix_length; ++i) {
    at[i] = digits[mix % 36];
    mix /= 36;
  }
  at[temp_suffix_length] = L'\0';
}

// dir + '\' + name into out; false when it does not fit.
bool joined(const wchar_t* dir, const wchar_t* name, wchar_t* out, std::size_t capacity) {
  const std::size_t n = std::wcslen(dir);
  const bool separated = n > 0 && dir[n - 1] == L'\\';
  const std::size_t m = std::wcslen(name);
  if (n + (separated ? 0 : 1) + m + 1 > capacity) return false;
  std::wmemcpy(out, dir, n);
  std::size_t at = n;
  if (!separated) out[at++] = L'\\';
  std::wmemcpy(out + at, name, m + 1);
  return true;
}

HostError refused_link() {
  HostError e = host_error_from_win32(ERROR_CANT_RESOLVE_FILENAME);
  e.kind = HostError::denied;
  return e;
}

// What an open in a held directory answered, as the run's kinds: a
// directory is no file.
HostError open_error(DWORD error) {
  return error == ERROR_DIRECTORY ? kind_only(HostError::not_a_file) : host_error_from_win32(error);
}

// A target that another program holds open is worth waiting for.
bool is_busy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

}  // namespace

namespace {

// The token's user (TokenUser) or default owner (TokenOwner) copied into
// out; false when the token cannot tell.
bool token_sid(TOKEN_INFORMATION_CLASS which, unsigned char* out, DWORD size) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  alignas(8) unsigned char buf[sizeof(TOKEN_USER) + sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
  DWORD got_size = 0;
  const bool got = GetTokenInformation(token, which, buf, sizeof buf, &got_size) != 0;
  CloseHandle(token);
  if (!got) return false;
  const PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buf)->User.Sid
                                      : reinterpret_cast<TOKEN_OWNER*>(buf)->Owner;
  return CopySid(size, out, sid) != 0;
}

}  // namespace

PSID Win32Host::self_sid() {
  if (!self_known_) self_known_ = token_sid(TokenUser, self_, sizeof self_);
  return self_known_ ? reinterpret_cast<PSID>(self_) : nullptr;
}

PSID Win32Host::owner_sid() {
  if (!owner_known_) owner_known_ = token_sid(TokenOwner, owner_, sizeof owner_);
  return owner_known_ ? reinterpret_cast<PSID>(owner_) : nullptr;
}

void Win32Host::sweep_once(HANDLE dir, const wchar_t* dir_path) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const wchar_t* p = dir_path; *p != L'\0'; ++p) {
    const wchar_t c = *p >= L'a' && *p <= L'z' ? *p - 32 : *p;
    hash = (hash ^ static_cast<std::uint64_t>(c)) * 1099511628211ULL;
  }
  for (int i = 0; i < swept_count_; ++i)
    if (swept_[i] == hash) return;
  sweep_stale_temp_files(dir, self_sid(), owner_sid(), file_time_now());
  if (swept_count_ < file_slots) swept_[swept_count_++] = hash;
}

HostError Win32Host::follow_rule(HANDLE h, const wchar_t* path, bool given_host_path) {
  wchar_t final_path[wide_path_size];
  wchar_t asked[wide_path_size];
  HostError refused = host_error_from_win32(ERROR_CANT_RESOLVE_FILENAME);
  refused.kind = HostError::denied;
  if (!comparable_path(path, asked, wide_path_size)) return refused;
  if (!final_path_of(h, final_path, wide_path_size)) {
    // Where the system cannot tell the final path (wine, past MAX_PATH),
    // the walk tells whether a link is on the way; where one leads is then
    // unknown, so only a way without one opens, and only when that way
    // still leads to the file the handle holds.
    bool saw_link = false;
    const DWORD why = links_owned_trusted(asked, self_sid(), &saw_link);
    if (why != ERROR_SUCCESS) return refused;
    if (given_host_path || default_map_) return {};
    return saw_link || !leads_to(path, h) ? refused : HostError{};
  }
  if (same_path(final_path, asked)) return {};
  // A root given in short names ("C:\PROGRA~1") is no link.
  wchar_t longer[wide_path_size];
  const DWORD n = GetLongPathNameW(asked, longer, static_cast<DWORD>(wide_path_size));
  if (n > 0 && n < wide_path_size && same_path(final_path, longer)) return {};
  if (const DWORD why = links_owned_trusted(asked, self_sid()); why != ERROR_SUCCESS) {
    HostError e = host_error_from_win32(why);
    e.kind = HostError::denied;
    return e;
  }
  if (given_host_path || default_map_) return {};
  for (int drive = 1; drive <= drive_count; ++drive) {
    wchar_t root[wide_path_size];
    if (!is_mapped(drive) || !wide_path(drive_root(drive), root, wide_path_size)) continue;
    HANDLE r = CreateFileW(root, FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (r == INVALID_HANDLE_VALUE) continue;
    wchar_t root_final[wide_path_size];
    const bool inside =
        final_path_of(r, root_final, wide_path_size) && path_inside(final_path, root_final);
    CloseHandle(r);
    if (inside) return {};
  }
  HostError e = host_error_from_win32(ERROR_CANT_RESOLVE_FILENAME);
  e.kind = HostError::denied;
  return e;
}

Win32Host::OpenFile* Win32Host::slot(FileHandle file) {
  if (file < 0 || file >= file_slots) return nullptr;
  OpenFile* f = &files_[file];
  return f->handle == INVALID_HANDLE_VALUE ? nullptr : f;
}

FileHandle Win32Host::take_slot(HANDLE handle) {
  for (int i = 0; i < file_slots; ++i) {
    if (files_[i].handle != INVALID_HANDLE_VALUE) continue;
    files_[i] = OpenFile{};
    files_[i].handle = handle;
    return i;
  }
  return no_file;
}

HostError Win32Host::hold_place_directory(const Place& place, HANDLE* dir, wchar_t* dir_path,
                                          wchar_t* name) {
  *dir = INVALID_HANDLE_VALUE;
  const std::string_view d = place.directory();
  char narrow_dir[host_path_size];
  const std::size_t n = d.size() > 0 && d.back() == '/' ? d.size() - 1 : d.size();
  const std::string_view leaf = place.name();
  char narrow_name[host_name_size];
  if (n >= sizeof narrow_dir || leaf.size() >= sizeof narrow_name)
    return kind_only(HostError::too_long);
  std::memcpy(narrow_dir, d.data(), n);
  narrow_dir[n] = '\0';
  std::memcpy(narrow_name, leaf.data(), leaf.size());
  narrow_name[leaf.size()] = '\0';
  if (!wide_path(narrow_dir, dir_path, wide_path_size) ||
      !wide_path(narrow_name, name, host_name_size))
    return kind_only(HostError::too_long);
  DWORD error = ERROR_SUCCESS;
  HANDLE h = hold_directory(dir_path, &error);
  if (h == INVALID_HANDLE_VALUE) return host_error_from_win32(error);
  if (const HostError why = follow_rule(h, dir_path, place.given_host_path); why.failed()) {
    CloseHandle(h);
    return why;
  }
  *dir = h;
  return {};
}

HostError Win32Host::hard_link_rule(HANDLE file, HANDLE dir) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return last_host_error();
  if (info.nNumberOfLinks <= 1) return {};
  // The owner is read through a handle of its own where the open did not
  // ask for it.
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR file_descriptor = nullptr;
  DWORD got = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &file_descriptor);
  if (got != ERROR_SUCCESS) {
    HANDLE again = ReOpenFile(file, READ_CONTROL, share_all, 0);
    if (again != INVALID_HANDLE_VALUE) {
      got = GetSecurityInfo(again, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                            nullptr, nullptr, &file_descriptor);
      CloseHandle(again);
    }
  }
  PSECURITY_DESCRIPTOR directory = nullptr;
  const DWORD got_directory =
      GetSecurityInfo(dir, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      nullptr, nullptr, nullptr, nullptr, &directory);
  const bool trusted =
      got == ERROR_SUCCESS && got_directory == ERROR_SUCCESS &&
      hard_links_trusted(info.nNumberOfLinks, owner, directory, self_sid(), owner_sid());
  if (file_descriptor != nullptr) LocalFree(file_descriptor);
  if (directory != nullptr) LocalFree(directory);
  return trusted ? HostError{} : host_error_from_win32(ERROR_TOO_MANY_LINKS);
}

Opened Win32Host::open_with(const Place& place, DWORD access, DWORD disposition, DWORD share) {
  // Windows versions differ on whether "CON.TXT" is the console: none is a file here.
  if (is_device_name(place.name())) return failed(kind_only(HostError::not_a_file));
  wchar_t path[wide_path_size];
  if (!wide_place(place, path)) return failed(kind_only(HostError::too_long));
  // The directory is held and checked first, and the file is opened
  // through it: nothing is created, emptied or touched before every check
  // on its way has passed.
  HANDLE dir = INVALID_HANDLE_VALUE;
  wchar_t dir_path[wide_path_size];
  wchar_t name[host_name_size];
  if (const HostError why = hold_place_directory(place, &dir, dir_path, name); why.failed())
    return failed(why);
  OpenRequest request;
  request.access = access | FILE_READ_ATTRIBUTES;
  request.share = share;
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  bool made = false;
  // A new file is made only where no entry is (never through a link); one
  // put there in between is opened as found, and judged.
  for (int attempt = 0; attempt < 3 && h == INVALID_HANDLE_VALUE; ++attempt) {
    request.how = OpenIn::existing;
    h = open_in(dir, name, request, &error);
    if (h != INVALID_HANDLE_VALUE || error != ERROR_FILE_NOT_FOUND || disposition != OPEN_ALWAYS)
      break;
    request.how = OpenIn::new_file;
    h = open_in(dir, name, request, &error);
    made = h != INVALID_HANDLE_VALUE;
    if (error != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    CloseHandle(dir);
    // An entry that is there but leads to nothing: a link to a missing file.
    return failed(error == ERROR_FILE_EXISTS ? refused_link() : open_error(error));
  }
  HostError why;
  // Device names (CON, NUL, COM1, ...) open anywhere: only disk files count.
  if (GetFileType(h) != FILE_TYPE_DISK) why = kind_only(HostError::not_a_file);
  if (!why.failed() && !made) why = follow_rule(h, path, place.given_host_path);
  if (!why.failed() && !made) why = hard_link_rule(h, dir);
  CloseHandle(dir);
  if (why.failed()) {
    CloseHandle(h);
    return failed(why);
  }
  Opened o;
  o.file = take_slot(h);
  if (o.file == no_file) {
    CloseHandle(h);
    o.error = kind_only(HostError::other);
  }
  return o;
}

Opened Win32Host::open_read(const Place& place) {
  return open_with(place, GENERIC_READ, OPEN_EXISTING);
}

Opened Win32Host::hold_program(const Place& program) {
  // No write or delete sharing: while the handle is open, nobody can
  // write, replace, rename or remove the file.
  return open_with(program, GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ);
}

Opened Win32Host::open_append(const Place& place) {
  // A file that another program holds open without sharing (a BBS showing
  // the note) is waited for as a replaced bulletin is.
  const ULONGLONG give_up = GetTickCount64() + replace_retry_ms;
  Opened o;
  for (;;) {
    // Read access as well, for the lock of each write (without it, appending only).
    o = open_with(place, FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    if (o.file == no_file && o.error.kind == HostError::denied &&
        o.error.code != ERROR_SHARING_VIOLATION && o.error.code != ERROR_LOCK_VIOLATION)
      o = open_with(place, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS);
    const bool busy = o.file == no_file && (o.error.code == ERROR_SHARING_VIOLATION ||
                                            o.error.code == ERROR_LOCK_VIOLATION);
    if (!busy || GetTickCount64() >= give_up) break;
    Sleep(retry_pause_ms);
  }
  if (o.file != no_file) slot(o.file)->append = true;
  return o;
}

Opened Win32Host::open_log(const Place& place) {
  // Only a disk file opens (open_with), and a Windows open never waits for
  // a reader; the attributes of a new file are the directory's defaults.
  const Opened o = open_append(place);
  if (o.file != no_file) {
    files_[o.file].log = true;
    set_log_handle(files_[o.file].handle);
  }
  return o;
}

HostError Win32Host::may_append(const Place& place) {
  if (is_device_name(place.name())) return kind_only(HostError::not_a_file);
  // A name that the opens cannot hold (hold_place_directory) opens nowhere.
  if (place.name().size() + 1 > host_name_size) return kind_only(HostError::too_long);
  wchar_t path[wide_path_size];
  if (!wide_place(place, path)) return kind_only(HostError::too_long);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A missing file is made by the open; a missing directory on its way
    // (ERROR_PATH_NOT_FOUND) or any other failure fails the open too.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return {};
    return last_host_error();
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kind_only(HostError::not_a_file);
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return kind_only(HostError::denied);
  return {};
}

HostError Win32Host::may_replace(const Place& place) { return may_append(place); }

HostError Win32Host::may_write_directory(const HostDirectory& dir) {
  wchar_t path[wide_path_size];
  if (!wide_path(dir.path, path, wide_path_size)) return kind_only(HostError::too_long);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_host_error();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return kind_only(HostError::not_a_file);
  // The system checks the right to add a file when the directory is opened
  // asking for it; nothing is created.
  HANDLE h = CreateFileW(path, FILE_ADD_FILE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_host_error();
  const HostError why = follow_rule(h, path, dir.given_host_path);
  CloseHandle(h);
  return why;
}

long Win32Host::read(FileHandle file, char* buf, std::size_t size) {
  OpenFile* f = slot(file);
  if (f == nullptr || f->replacement) return -1;
  const DWORD want = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(f->handle, buf, want, &got, nullptr)) return -1;
  return static_cast<long>(got);
}

long Win32Host::read_at(FileHandle file, std::uint64_t offset, char* buf, std::size_t size) {
  OpenFile* f = slot(file);
  if (f == nullptr || f->replacement) return -1;
  // A read at an offset moves the file pointer: it is put back after.
  LARGE_INTEGER zero{};
  LARGE_INTEGER at{};
  if (!SetFilePointerEx(f->handle, zero, &at, FILE_CURRENT)) return -1;
  OVERLAPPED where;
  std::memset(&where, 0, sizeof where);
  where.Offset = static_cast<DWORD>(offset);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD want = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  const bool ok = ReadFile(f->handle, buf, want, &got, &where) != 0;
  const bool at_end = !ok && GetLastError() == ERROR_HANDLE_EOF;
  SetFilePointerEx(f->handle, at, nullptr, FILE_BEGIN);
  if (!ok && !at_end) return -1;
  return static_cast<long>(got);
}

HostError Win32Host::write(FileHandle file, const char* buf, std::size_t size) {
  OpenFile* f = slot(file);
  if (f == nullptr) return kind_only(HostError::other);
  if (!f->append) {
    return write_all(f->handle, buf, size);
  }
  // An append is one write under a lock of the whole file: where appending
  // is not one step (wine, some network file systems), two nodes appending
  // at once would otherwise write at the same end.
  OVERLAPPED whole;
  std::memset(&whole, 0, sizeof whole);
  const bool locked =
      LockFileEx(f->handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  const HostError e = write_all(f->handle, buf, size);
  if (locked) UnlockFileEx(f->handle, 0, MAXDWORD, MAXDWORD, &whole);
  return e;
}

HostError Win32Host::append_line(FileHandle file, const char* line, std::size_t size,
                                 LogWait wait) {
  OpenFile* f = slot(file);
  if (f == nullptr || !f->append || size > 0x10000000) return kind_only(HostError::other);
  // Under the lock of the whole file: the last byte looked at and the line
  // written are the end no other node writes at meanwhile. Another process
  // holding it (a reader may) is waited for a tenth of a second at most.
  OVERLAPPED whole;
  std::memset(&whole, 0, sizeof whole);
  bool locked = false;
  for (int attempt = 0; !locked; ++attempt) {
    locked = LockFileEx(f->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                        MAXDWORD, &whole) != 0;
    if (locked || wait == LogWait::never || attempt == 50 || GetLastError() != ERROR_LOCK_VIOLATION)
      break;
    Sleep(2);
  }
  LARGE_INTEGER length;
  char last = '\n';
  if (GetFileSizeEx(f->handle, &length) && length.QuadPart > 0) {
    OVERLAPPED at;
    std::memset(&at, 0, sizeof at);
    const ULONGLONG end = static_cast<ULONGLONG>(length.QuadPart) - 1;
    at.Offset = static_cast<DWORD>(end & 0xffffffffULL);
    at.OffsetHigh = static_cast<DWORD>(end >> 32);
    DWORD got = 0;
    if (!ReadFile(f->handle, &last, 1, &got, &at) || got != 1) last = '\n';
  }
  HostError e;
  DWORD done = 0;
  if (last != '\n' && (!WriteFile(f->handle, "\n", 1, &done, nullptr) || done != 1))
    e = last_host_error();
  // One write, never completed when it falls short.
  if (!e.failed() && !WriteFile(f->handle, line, static_cast<DWORD>(size), &done, nullptr))
    e = last_host_error();
  else if (!e.failed() && done != size)
    e = kind_only(HostError::other);
  if (locked) UnlockFileEx(f->handle, 0, MAXDWORD, MAXDWORD, &whole);
  return e;
}

HostError Win32Host::write_all(HANDLE handle, const char* buf, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!WriteFile(handle, buf, chunk, &done, nullptr)) return last_host_error();
    if (done == 0) return kind_only(HostError::other);
    buf += done;
    size -= done;
  }
  return {};
}

Opened Win32Host::open_replacement(const Place& place) {
  if (is_device_name(place.name())) return failed(kind_only(HostError::not_a_file));
  HANDLE dir = INVALID_HANDLE_VALUE;
  wchar_t dir_path[wide_path_size];
  wchar_t name[host_name_size];
  if (const HostError why = hold_place_directory(place, &dir, dir_path, name); why.failed())
    return failed(why);
  if (const HostError why = replaced_target(place, &dir, dir_path, name); why.failed()) {
    CloseHandle(dir);
    return failed(why);
  }
  sweep_once(dir, dir_path);
  wchar_t temp[host_name_size];
  wchar_t temp_path[wide_path_size];
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  // Shared with no one for deletion: another run's sweep cannot open it
  // so while this run holds it, and a console event removes it through
  // this handle. Hidden, as a leftover should be from the BBS's lists.
  OpenRequest request;
  request.access = GENERIC_WRITE | DELETE;
  request.share = FILE_SHARE_READ;
  request.how = OpenIn::new_file;
  request.attributes = FILE_ATTRIBUTE_HIDDEN;
  // Made and registered with no event in between (it would miss the file).
  hold_temp_files();
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    temp_name(temp, attempt);
    h = open_in(dir, temp, request, &error);
    if (h == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    release_temp_files();
    CloseHandle(dir);
    return failed(host_error_from_win32(error));
  }
  // Its path, for an event that finds the handle closed.
  const int temp_slot =
      joined(dir_path, temp, temp_path, wide_path_size) ? register_temp_file(temp_path, h) : -1;
  release_temp_files();
  const FileHandle file = temp_slot < 0 ? no_file : take_slot(h);
  if (file == no_file) {
    remove_on_close(h);
    close_temp_handle(temp_slot, h);
    forget_temp_file(temp_slot);
    CloseHandle(dir);
    return failed(kind_only(HostError::other));
  }
  OpenFile& f = files_[file];
  f.replacement = true;
  f.directory = dir;
  f.temp_slot = temp_slot;
  std::wmemcpy(f.temp_name, temp, std::wcslen(temp) + 1);
  std::wmemcpy(f.target_name, name, std::wcslen(name) + 1);
  Opened o;
  o.file = file;
  return o;
}

HostError Win32Host::replaced_target(const Place& place, HANDLE* dir, wchar_t* dir_path,
                                     wchar_t* name) {
  OpenRequest look;
  look.access = FILE_READ_ATTRIBUTES;
  look.share = share_all;
  look.file_only = false;
  DWORD error = ERROR_SUCCESS;
  HANDLE h = open_in(*dir, name, look, &error);
  if (h == INVALID_HANDLE_VALUE)
    return error == ERROR_FILE_NOT_FOUND ? HostError{} : host_error_from_win32(error);
  BY_HANDLE_FILE_INFORMATION info;
  HostError why;
  if (!GetFileInformationByHandle(h, &info)) why = last_host_error();
  if (!why.failed() && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    why = kind_only(HostError::not_a_file);
  if (!why.failed() && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    why = kind_only(HostError::denied);
    why.code = ERROR_ACCESS_DENIED;
  }
  wchar_t path[wide_path_size];
  if (!why.failed())
    why = !wide_place(place, path) ? kind_only(HostError::too_long)
                                   : follow_rule(h, path, place.given_host_path);
  // A file reached through a link: its target is replaced where it lies,
  // the link stays. Its directory is held, and must hold that very file.
  wchar_t final_path[wide_path_size];
  wchar_t dir_final[wide_path_size];
  wchar_t in_dir[wide_path_size];
  const bool elsewhere = !why.failed() && final_path_of(h, final_path, wide_path_size) &&
                         final_path_of(*dir, dir_final, wide_path_size) &&
                         joined(dir_final, name, in_dir, wide_path_size) &&
                         !same_path(final_path, in_dir);
  CloseHandle(h);
  if (!elsewhere) return why;
  wchar_t* leaf = std::wcsrchr(final_path, L'\\');
  if (leaf == nullptr || std::wcslen(leaf + 1) >= host_name_size) return refused_link();
  wchar_t target_name[host_name_size];
  std::wmemcpy(target_name, leaf + 1, std::wcslen(leaf + 1) + 1);
  // "X:\" keeps its separator: the root, not the drive's current directory.
  leaf[leaf > final_path && leaf[-1] == L':' ? 1 : 0] = L'\0';
  wchar_t target_dir[wide_path_size];
  if (!system_form(final_path, target_dir, wide_path_size)) return kind_only(HostError::too_long);
  HANDLE there = hold_directory(target_dir, &error);
  if (there == INVALID_HANDLE_VALUE) return host_error_from_win32(error);
  wchar_t there_final[wide_path_size];
  HANDLE again = open_in(there, target_name, look, &error);
  BY_HANDLE_FILE_INFORMATION found;
  const bool same = again != INVALID_HANDLE_VALUE && GetFileInformationByHandle(again, &found) &&
                    same_file(found, info) && final_path_of(there, there_final, wide_path_size) &&
                    same_path(there_final, final_path);
  if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
  if (!same) {
    CloseHandle(there);
    return refused_link();
  }
  CloseHandle(*dir);
  *dir = there;
  std::wmemcpy(dir_path, target_dir, std::wcslen(target_dir) + 1);
  std::wmemcpy(name, target_name, std::wcslen(target_name) + 1);
  return {};
}

void Win32Host::drop(OpenFile* f, bool remove_temp) {
  if (f->replacement && remove_temp && f->handle != INVALID_HANDLE_VALUE) {
    // Removed through the handle: the name goes when it is closed.
    if (remove_on_close(f->handle) == ERROR_SUCCESS) remove_temp = false;
  }
  if (f->handle != INVALID_HANDLE_VALUE) {
    if (f->replacement)
      close_temp_handle(f->temp_slot, f->handle);
    else if (f->log)
      close_log_handle(f->handle);
    else
      CloseHandle(f->handle);
  }
  if (f->replacement && remove_temp && f->directory != INVALID_HANDLE_VALUE) {
    // Else by its name, in the directory it was made in.
    OpenRequest gone;
    gone.access = DELETE;
    gone.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    gone.reparse_point_itself = true;
    DWORD error = ERROR_SUCCESS;
    HANDLE h = open_in(f->directory, f->temp_name, gone, &error);
    if (h != INVALID_HANDLE_VALUE) {
      remove_on_close(h);
      CloseHandle(h);
    }
  }
  if (f->replacement) forget_temp_file(f->temp_slot);
  if (f->directory != INVALID_HANDLE_VALUE) CloseHandle(f->directory);
  *f = OpenFile{};
}

HostError Win32Host::sync_file(FileHandle file) {
  OpenFile* f = slot(file);
  if (f == nullptr) return kind_only(HostError::other);
  if (!FlushFileBuffers(f->handle)) return last_host_error();
  return {};
}

bool Win32Host::commit_replacement(FileHandle file) {
  OpenFile* f = slot(file);
  if (f == nullptr || !f->replacement) return false;
  // Each step that fails leaves its reason for last_failure().
  HostError why;
  if (!FlushFileBuffers(f->handle)) why = last_host_error();
  if (!why.failed()) {
    // The old file's attributes, else none: the temporary's hidden goes.
    OpenRequest look;
    look.access = FILE_READ_ATTRIBUTES;
    look.share = share_all;
    look.file_only = false;
    DWORD error = ERROR_SUCCESS;
    DWORD old = INVALID_FILE_ATTRIBUTES;
    HANDLE h = open_in(f->directory, f->target_name, look, &error);
    if (h != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileInformationByHandle(h, &info)) old = info.dwFileAttributes;
      CloseHandle(h);
    }
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0)
      why = host_error_from_win32(ERROR_ACCESS_DENIED);
    const DWORD kept = old != INVALID_FILE_ATTRIBUTES ? old & kept_attributes : 0;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
    if (!why.failed() &&
        !SetFileInformationByHandle(f->handle, FileBasicInfo, &basic, sizeof basic))
      why = last_host_error();
  }
  bool renamed = false;
  if (!why.failed()) {
    const ULONGLONG give_up = GetTickCount64() + replace_retry_ms;
    for (;;) {
      // Renamed and no longer the run's temporary in one step for an event
      // that ends the run: it never removes a bulletin put in place.
      hold_temp_files();
      const DWORD error = rename_into(f->handle, f->directory, f->target_name);
      renamed = error == ERROR_SUCCESS;
      if (renamed) {
        forget_temp_file(f->temp_slot);
        f->temp_slot = -1;
      }
      release_temp_files();
      if (renamed) break;
      if (!is_busy(error) || GetTickCount64() >= give_up) {
        why = host_error_from_win32(error);
        break;
      }
      Sleep(retry_pause_ms);
    }
  }
  // The new name on the disk as well, as a move that writes through.
  if (renamed && !FlushFileBuffers(f->handle)) why = last_host_error();
  if (why.failed()) note_failure(why);
  drop(f, !renamed);
  return !why.failed();
}

void Win32Host::discard_replacement(FileHandle file) {
  OpenFile* f = slot(file);
  if (f != nullptr) drop(f, true);
}

void Win32Host::close(FileHandle file) {
  OpenFile* f = slot(file);
  if (f != nullptr) drop(f, true);
}

void Win32Host::close_all() {
  for (OpenFile& f : files_)
    if (f.handle != INVALID_HANDLE_VALUE) drop(&f, true);
  mark_run_finished();
}

bool Win32Host::modified_time(const Place& place, Seconds* out) {
  wchar_t path[wide_path_size];
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!wide_place(place, path) || !GetFileAttributesExW(path, GetFileExInfoStandard, &data))
    return false;
  *out = unix_seconds(data.ftLastWriteTime);
  return true;
}

}  // namespace zentu
