// The POSIX host: the drive map, the starting drive and case-blind lookup.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/host_path.hpp"
#include "platform/posix/directory_reader.hpp"
#include "platform/posix/drive_roots.hpp"
#include "platform/posix/host.hpp"
#include "platform/posix/temp_files.hpp"
#include "text/ascii_case.hpp"

namespace zentu {
namespace {

bool is_kind(const char* path, EntryKind kind) {
  struct stat st;
  if (kind == EntryKind::any) return ::lstat(path, &st) == 0;
  if (::stat(path, &st) != 0) return false;
  return kind == EntryKind::directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

}  // namespace

PosixHost::PosixHost(const char* drive_map, const char* start_directory) {
  entered_[0] = '\0';
  for (FileHandle& f : open_files_) f = no_file;
  mode_t mask = ::umask(0);
  ::umask(mask);
  new_file_mode_ = static_cast<mode_t>(0666 & ~mask);
  // Until a drive is known to hold it, bare names are found in the start
  // directory itself (a drop file is read before the location is).
  if (start_directory != nullptr) start_outside_drives(start_directory);
  default_map_ = drive_map == nullptr || drive_map[0] == '\0';
  map_from_setting(drive_map);
  if (drive_map_problem() == nullptr && start_directory != nullptr)
    start_in(start_directory, false);
  make_link_rules();
}

void PosixHost::make_link_rules() {
  user_ = ::geteuid();
  std::size_t n = 0;
  for (int drive = 1; drive <= drive_count; ++drive)
    if (const char* root = drive_root(drive)) roots_[n++] = root;
  drive_rule_ = LinkRule{user_, roots_, n};
  owner_rule_ = LinkRule{user_, nullptr, 0};
  make_account();
}

void PosixHost::make_account() {
  std::size_t count = 0;
  groups_[count++] = ::getegid();
  gid_t more[group_slots];
  const int n = ::getgroups(group_slots, more);
  for (int i = 0; i < n && count < group_slots; ++i) groups_[count++] = more[i];
  account_ = RunningAccount{user_, groups_, count};
}

const LinkRule& PosixHost::rule_for(const Place& place) const {
  return rule_for(place.path, place.given_host_path);
}

const LinkRule& PosixHost::rule_for(const char* path, bool given_host_path) const {
  if (given_host_path) return owner_rule_;
  for (std::size_t i = 0; i < drive_rule_.root_count; ++i)
    if (path_inside(path, drive_rule_.roots[i])) return drive_rule_;
  return owner_rule_;
}

PosixHost::~PosixHost() {
  // No task writes a file that is closed under it.
  for (int slot = 0; slot < task_slots; ++slot) wait_task(slot);
  close_all();
}

bool PosixHost::host_directory(const char* host_path, HostDirectory& out) {
  if (host_path[0] == '\0') return false;
  // realpath needs PATH_MAX bytes; the host path buffer is at least that.
  static_assert(host_path_size >= PATH_MAX);
  char resolved[host_path_size];
  if (::realpath(host_path, resolved) == nullptr) return false;
  struct stat st;
  if (::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Every link on the way must be one its owner lets this process follow.
  char absolute[host_path_size];
  if (host_path[0] == '/') {
    if (!copy_host_path(host_path, absolute, sizeof absolute)) return false;
  } else {
    char cwd[host_path_size];
    if (::getcwd(cwd, sizeof cwd) == nullptr ||
        !join_host_path(cwd, host_path, absolute, sizeof absolute))
      return false;
  }
  if (!trusted_directory(absolute, owner_rule_)) return false;
  if (!copy_host_path(resolved, out.path, sizeof out.path)) return false;
  out.given_host_path = true;
  return true;
}

void PosixHost::map_from_setting(const char* drive_map) {
  DriveMap map;
  char problem[drive_map_problem_size];
  if (!parse_drive_map(drive_map, &map, problem, sizeof problem)) {
    set_problem(problem);
    return;
  }
  char root[host_path_size];
  for (int i = 0; i < map.count; ++i) {
    // One directory that is not there maps no drive at all.
    if (!drive_entry_root(map.entries[i], root, sizeof root, problem, sizeof problem)) {
      unmap_all();
      set_problem(problem);
      return;
    }
    map_drive(map.entries[i].drive, root);
  }
}

namespace {

NameCache::Type cache_type(DirectoryReader::Type type) {
  switch (type) {
    case DirectoryReader::Type::directory:
      return NameCache::Type::directory;
    case DirectoryReader::Type::file:
      return NameCache::Type::file;
    case DirectoryReader::Type::other:
      return NameCache::Type::other;
    default:
      return NameCache::Type::unknown;
  }
}

// Whether an entry that its listing says is of type is one of kind:
// unknown when only a look can tell.
enum class Fits { yes, no, unknown };
Fits fits(NameCache::Type type, EntryKind kind) {
  if (kind == EntryKind::any) return Fits::yes;
  if (type == NameCache::Type::unknown) return Fits::unknown;
  const NameCache::Type wanted =
      kind == EntryKind::directory ? NameCache::Type::directory : NameCache::Type::file;
  return type == wanted ? Fits::yes : Fits::no;
}

// The choice among the listed names equal to the one looked for ignoring
// case: the name itself when it is of the kind, else the first of the kind
// in byte order.
class Choice {
 public:
  Choice(const char* dir, const char* name, EntryKind kind) : dir_(dir), name_(name), kind_(kind) {}
  void consider(const char* n, NameCache::Type type) {
    if (exact_ || !same_ignoring_case(n, name_) || std::strlen(n) >= sizeof best_) return;
    const bool exact = std::strcmp(n, name_) == 0;
    if (!exact && best_[0] != '\0' && std::strcmp(n, best_) >= 0) return;
    if (!is_of_kind(n, type)) return;
    std::memcpy(best_, n, std::strlen(n) + 1);
    exact_ = exact;
  }
  bool give(char* found, std::size_t size) const {
    return best_[0] != '\0' && copy_host_path(best_, found, size);
  }

 private:
  bool is_of_kind(const char* n, NameCache::Type type) const {
    const Fits f = fits(type, kind_);
    if (f != Fits::unknown) return f == Fits::yes;
    char path[host_path_size];
    return join_host_path(dir_, n, path, sizeof path) && is_kind(path, kind_);
  }
  const char* dir_;
  const char* name_;
  EntryKind kind_;
  bool exact_ = false;
  char best_[host_name_size] = {};
};

// A directory's key in the name cache: its path without a final '/'.
bool directory_key(const char* dir, std::size_t length, char (&key)[NameCache::directory_size]) {
  char text[host_path_size];
  if (length + 1 > sizeof text) return false;
  std::memcpy(text, dir, length);
  text[length] = '\0';
  return join_host_path(text, "", key, sizeof key);
}

}  // namespace

bool PosixHost::find_name(const char* host_dir, const char* name, EntryKind kind, char* found,
                          std::size_t size) {
  char path[host_path_size];
  if (!join_host_path(host_dir, name, path, sizeof path)) return false;
  char key[NameCache::directory_size];
  const bool cached =
      !is_temp_file_name(name, true) && directory_key(host_dir, std::strlen(host_dir), key);
  if (cached && names_.found_before(path, kind)) return copy_host_path(name, found, size);
  Choice choice(host_dir, name, kind);
  const auto consider = [&choice](const char* n, NameCache::Type type) {
    choice.consider(n, type);
  };
  if (cached && names_.each_match(key, name, consider)) return choice.give(found, size);
  if (is_kind(path, kind)) {
    if (cached) names_.remember_found(path, kind);
    return copy_host_path(name, found, size);
  }
  // Not there as given: the directory is listed, and the listing kept for
  // the next names looked for in it.
  int fd = open_for_listing(AT_FDCWD, host_dir);
  if (fd < 0 && free_descriptors(errno)) fd = open_for_listing(AT_FDCWD, host_dir);
  if (fd < 0) return false;
  if (cached) names_.start_listing(key);
  {
    DirectoryReader reader(fd);
    DirectoryReader::Entry e;
    while (reader.next(&e)) {
      if (cached) names_.add(e.name, cache_type(e.type));
      choice.consider(e.name, cache_type(e.type));
    }
    if (cached && !reader.failed()) names_.finish_listing();
  }
  ::close(fd);
  return choice.give(found, size);
}

bool PosixHost::key_of(const Place& place, char (&key)[NameCache::directory_size]) {
  return place.name_at > 0 && directory_key(place.path, place.name_at - 1, key);
}

void PosixHost::note_created(const char* key, const char* name) {
  if (key[0] == '\0') {
    names_.forget();  // a name the cache cannot place: nothing of it is kept
    return;
  }
  names_.created(key, name);
}

void PosixHost::note_created(const Place& place) {
  char key[NameCache::directory_size];
  if (!key_of(place, key)) key[0] = '\0';
  note_created(key, place.path + place.name_at);
}

bool PosixHost::enter_host_directory(const char* host_dir) {
  // Only the run moves its own working directory: entering the one it is
  // already in again changes nothing.
  if (entered_[0] != '\0' && std::strcmp(entered_, host_dir) == 0) return true;
  if (::chdir(host_dir) != 0) return false;
  if (!copy_host_path(host_dir, entered_, sizeof entered_)) entered_[0] = '\0';
  return true;
}

HostError PosixHost::directory_error(const char* host_dir) {
  struct stat st;
  if (::stat(host_dir, &st) != 0) return host_error_from_errno(errno);
  if (!S_ISDIR(st.st_mode)) return host_error_from_errno(ENOTDIR);
  if (::access(host_dir, X_OK) != 0) return host_error_from_errno(errno);
  return {};
}

HostError host_error_from_errno(int error) {
  HostError e;
  e.code = error;
  switch (error) {
    case 0:
      e.kind = HostError::other;
      break;
    case ENOENT:
    case ENOTDIR:
      e.kind = HostError::missing;
      break;
    case EACCES:
    case EPERM:
    case ELOOP:  // a link that may not be followed
    case EROFS:
      e.kind = HostError::denied;
      break;
    case EISDIR:
    case ENXIO:  // a FIFO, device or socket in a file's place
      e.kind = HostError::not_a_file;
      break;
    case ENOEXEC:
      e.kind = HostError::refused;
      break;
    case ENAMETOOLONG:
      e.kind = HostError::too_long;
      break;
    default:
      e.kind = HostError::other;
  }
  return e;
}

}  // namespace zentu
