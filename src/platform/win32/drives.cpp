// The Windows host: the drives, the starting drive and the lookup of names.
#include <cstring>
#include <cwchar>

#include "platform/drive_map.hpp"
#include "platform/host_path.hpp"
#include "platform/win32/host.hpp"
#include "platform/win32/links.hpp"
#include "text/ascii_case.hpp"

namespace zentu {
namespace {

// "C:/" and "C:/BBS/" lose the final separator: the drive model joins
// components with '/' itself and spells a drive's root "C:".
void drop_final_separator(char* path) {
  std::size_t n = std::strlen(path);
  if (n > 0 && path[n - 1] == '/') path[n - 1] = '\0';
}

// The process's current directory in host spelling; false when it cannot be
// told or has no code page 437 spelling.
bool current_host_directory(char* out, std::size_t size) {
  wchar_t wide[wide_path_size];
  const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(wide_path_size), wide);
  wchar_t plain[wide_path_size];
  if (n == 0 || n >= wide_path_size || !comparable_path(wide, plain, wide_path_size)) return false;
  if (!narrow_path(plain, out, size)) return false;
  drop_final_separator(out);
  return true;
}

// A map entry's directory as a drive root: made absolute by the system,
// an existing directory, in host spelling.
bool entry_root(const DriveMapEntry& entry, char* root, std::size_t size) {
  char dir[host_path_size];
  if (entry.dir_length >= sizeof dir) return false;
  std::memcpy(dir, entry.dir, entry.dir_length);
  dir[entry.dir_length] = '\0';
  wchar_t given[wide_path_size];
  wchar_t full[wide_path_size];
  if (!wide_path(dir, given, wide_path_size)) return false;
  const DWORD n = GetFullPathNameW(given, static_cast<DWORD>(wide_path_size), full, nullptr);
  if (n == 0 || n >= wide_path_size) return false;
  const DWORD attributes = GetFileAttributesW(full);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return false;
  wchar_t plain[wide_path_size];
  if (!comparable_path(full, plain, wide_path_size) || !narrow_path(plain, root, size))
    return false;
  drop_final_separator(root);
  return true;
}

// One entry's name to Windows: no wildcard (the lookup would be a search),
// no stream or drive (':'), no path, none of the characters it refuses, and
// no final dot or blank that it would drop to find another entry.
bool is_plain_name(const char* name) { return is_windows_file_name(name); }

}  // namespace

Win32Host::Win32Host(const char* drive_map) {
  char start[host_path_size];
  const bool known = current_host_directory(start, sizeof start);
  // Until a drive is known to hold it, bare names are found in the start
  // directory itself (a drop file is read before the location is).
  if (known) start_outside_drives(start);
  default_map_ = drive_map == nullptr || drive_map[0] == '\0';
  if (default_map_) {
    map_system_drives();
  } else {
    map_from_setting(drive_map);
  }
  if (drive_map_problem() == nullptr && known) choose_starting_drive();
}

Win32Host::~Win32Host() {
  // No task writes a file that is closed under it.
  for (int slot = 0; slot < task_slots; ++slot) wait_task(slot);
  close_all();
}

void Win32Host::map_system_drives() {
  const DWORD present = GetLogicalDrives();
  for (int drive = 1; drive <= drive_count; ++drive) {
    if ((present & (DWORD{1} << (drive - 1))) == 0) continue;
    const char root[3] = {drive_letter(drive), ':', '\0'};
    map_drive(drive, root);
  }
}

void Win32Host::map_from_setting(const char* drive_map) {
  DriveMap map;
  char problem[drive_map_problem_size];
  if (!parse_drive_map(drive_map, &map, problem, sizeof problem, DirectorySpelling::windows)) {
    set_problem(problem);
    return;
  }
  char roots[drive_count][host_path_size];
  for (int i = 0; i < map.count; ++i) {
    if (!entry_root(map.entries[i], roots[i], sizeof roots[i])) {
      drive_entry_problem(map.entries[i], drive_entry_missing, problem, sizeof problem);
      set_problem(problem);
      return;
    }
  }
  for (int i = 0; i < map.count; ++i) map_drive(map.entries[i].drive, roots[i]);
}

void Win32Host::choose_starting_drive() {
  char cwd[host_path_size];
  // Windows names ignore case: so does the containment.
  if (current_host_directory(cwd, sizeof cwd)) start_in(cwd, true);
}

bool Win32Host::find_name(const char* host_dir, const char* name, EntryKind kind, char* found,
                          std::size_t size) {
  // A device's name is never looked up: the system would reach the device.
  if (!is_plain_name(name) || is_device_name(name)) return false;
  wchar_t path[wide_path_size];
  if (!wide_path_in(host_dir, name, path, wide_path_size)) return false;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileExW(path, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  const bool is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (kind == EntryKind::directory && !is_directory) return false;
  if (kind == EntryKind::file && is_directory) return false;
  char narrow[host_name_size];
  return narrow_path(data.cFileName, narrow, sizeof narrow) && copy_host_path(narrow, found, size);
}

HostError Win32Host::check_name(std::string_view name) {
  if (!is_windows_file_name(name)) return host_error_from_win32(ERROR_INVALID_NAME);
  return is_device_name(name) ? device_name_error() : HostError{};
}

bool Win32Host::place_as_given(const HostDirectory& dir, const char* name, Place& out) {
  return is_plain_name(name) && DriveHost::place_as_given(dir, name, out);
}

bool Win32Host::host_directory(const char* host_path, HostDirectory& out) {
  if (host_path[0] == '\0') return false;
  wchar_t given[wide_path_size];
  wchar_t full[wide_path_size];
  if (!wide_path(host_path, given, wide_path_size)) return false;
  const DWORD n = GetFullPathNameW(given, static_cast<DWORD>(wide_path_size), full, nullptr);
  if (n == 0 || n >= wide_path_size) return false;
  // The directory itself, opened to ask for its final path (links and
  // junctions resolved).
  HANDLE h = CreateFileW(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool is_directory = GetFileInformationByHandle(h, &info) != 0 &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  wchar_t final_path[wide_path_size];
  const DWORD m = is_directory
                      ? GetFinalPathNameByHandleW(h, final_path, static_cast<DWORD>(wide_path_size),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)
                      : 0;
  CloseHandle(h);
  if (!is_directory || m >= wide_path_size) return false;
  // Links on the way are followed when their owners are trusted. Where the
  // system cannot tell the final path (wine, past MAX_PATH), the walk judges
  // the way as given, and the directory keeps that path.
  wchar_t asked[wide_path_size];
  wchar_t reached[wide_path_size];
  if (!comparable_path(full, asked, wide_path_size) ||
      !comparable_path(m > 0 ? final_path : full, reached, wide_path_size))
    return false;
  if ((m == 0 || !same_path(asked, reached)) &&
      links_owned_trusted(asked, self_sid()) != ERROR_SUCCESS)
    return false;
  // "\\?\C:\DIR" to "C:\DIR", "\\?\UNC\server\share" to "\\server\share".
  if (!narrow_path(reached, out.path, sizeof out.path)) return false;
  drop_final_separator(out.path);
  out.given_host_path = true;  // named by the sysop, found through no drive
  return true;
}

bool Win32Host::host_file_place(const char* host_path, Place& out) {
  // The drive model splits host paths at '/': a sysop writes '\\'.
  char path[host_path_size];
  if (!copy_host_path(host_path, path, sizeof path)) return false;
  for (char* p = path; *p; ++p)
    if (*p == '\\') *p = '/';
  // "C:NAME" (relative to a drive's own current directory) is no file here.
  if (std::strchr(path, '/') == nullptr && std::strchr(path, ':') != nullptr) return false;
  // "C:/NAME": the directory part is the drive's root, "C:/" to Windows.
  const char* slash = std::strrchr(path, '/');
  if (!is_plain_name(slash != nullptr ? slash + 1 : path)) return false;
  char root_dir[host_path_size];
  if (slash != nullptr && slash == path + 2 && path[1] == ':') {
    std::memcpy(root_dir, path, 3);
    root_dir[3] = '\0';
    HostDirectory dir;
    return host_directory(root_dir, dir) && DriveHost::place_as_given(dir, slash + 1, out);
  }
  return DriveHost::host_file_place(path, out);
}

bool Win32Host::find_command(const char* word, Place& out) {
  char path[host_path_size];
  if (!copy_host_path(word, path, sizeof path)) return false;
  for (char* p = path; *p; ++p)
    if (*p == '\\') *p = '/';
  const char* slash = std::strrchr(path, '/');
  if (slash != nullptr) {
    // An absolute path ("C:/..." or "//server/..."), taken as it is.
    const bool absolute =
        (std::strlen(path) > 2 && path[1] == ':' && path[2] == '/') || path[0] == '/';
    if (!absolute || !is_plain_name(slash + 1)) return false;
    std::memcpy(out.path, path, std::strlen(path) + 1);
    out.name_at = static_cast<std::size_t>(slash + 1 - path);
    out.given_host_path = true;
    return true;
  }
  if (!is_plain_name(word)) return false;
  const char* search = environment("PATH");
  if (search == nullptr) return false;
  char entries[host_path_size];
  if (!copy_host_path(search, entries, sizeof entries)) return false;
  char extensions[256] = ".COM;.EXE;.BAT;.CMD";
  if (const char* e = environment("PATHEXT"); e != nullptr)
    copy_host_path(e, extensions, sizeof extensions);
  for (char* entry = entries; entry != nullptr;) {
    char* end = std::strchr(entry, ';');
    if (end != nullptr) *end = '\0';
    // An entry may stand in quotes ("C:\\Program Files\\DOSBox").
    std::size_t n = std::strlen(entry);
    if (n >= 2 && entry[0] == '"' && entry[n - 1] == '"') {
      entry[n - 1] = '\0';
      ++entry;
    }
    for (char* p = entry; *p; ++p)
      if (*p == '\\') *p = '/';
    HostDirectory dir;
    const bool absolute = std::strlen(entry) > 2 && entry[1] == ':' && entry[2] == '/';
    if (absolute && copy_host_path(entry, dir.path, sizeof dir.path)) {
      drop_final_separator(dir.path);
      dir.given_host_path = true;  // PATH's entries are host paths too
      // The name as given, then with each extension.
      char name[host_name_size];
      bool more = copy_host_path(word, name, sizeof name);
      for (const char* ext = extensions; more;) {
        Place found;
        if (place_as_given(dir, name, found) && !may_execute(found).failed()) {
          out = found;
          return true;
        }
        if (*ext == '\0') break;
        const char* stop = std::strchr(ext, ';');
        const std::size_t length =
            stop != nullptr ? static_cast<std::size_t>(stop - ext) : std::strlen(ext);
        const std::size_t base = std::strlen(word);
        more = base + length + 1 <= sizeof name;
        if (more) {
          std::memcpy(name, word, base);
          std::memcpy(name + base, ext, length);
          name[base + length] = '\0';
        }
        ext = stop != nullptr ? stop + 1 : ext + length;
      }
    }
    entry = end != nullptr ? end + 1 : nullptr;
  }
  return false;
}

bool Win32Host::enter_host_directory(const char* host_dir) {
  wchar_t path[wide_path_size];
  return wide_path(host_dir, path, wide_path_size) && SetCurrentDirectoryW(path) != 0;
}

HostError Win32Host::directory_error(const char* host_dir) {
  wchar_t path[wide_path_size];
  if (!wide_path(host_dir, path, wide_path_size)) return {HostError::too_long, 0};
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_host_error();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return host_error_from_win32(ERROR_DIRECTORY);  // "The directory name is invalid."
  return {};
}

}  // namespace zentu
