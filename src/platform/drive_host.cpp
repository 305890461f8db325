// DOS drive and directory semantics shared by every host.
#include "platform/drive_host.hpp"

#include <cstring>
#include <string_view>

#include "platform/host_path.hpp"
#include "platform/runner_account.hpp"
#include "text/ascii_case.hpp"

namespace zentu {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool join(const char* a, const char* b, char* out, std::size_t size) {
  return join_host_path(a, b, out, size);
}

// A name of one entry: not empty, not "." or "..", no separator.
bool is_entry_name(const char* name) {
  if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strchr(name, '/') == nullptr;
}

// Where the walk of the DOS path p (up to end) starts, into rel: the
// drive's root for a path that starts with a separator, else the drive's
// current directory, relative. Its length.
std::size_t walk_start(const char* p, const char* end, const char* relative, char* rel) {
  if (p < end && is_separator(*p)) {
    rel[0] = '\0';
    return 0;
  }
  const std::size_t n = std::strlen(relative);
  // Copies the terminator too; rel must hold host_path_size bytes, as nothing is checked here.
  std::memcpy(rel, relative, n + 1);
  return n;
}

}  // namespace

DriveHost::DriveHost() {
  working_[0] = '\0';
  problem_[0] = '\0';
}

// Gives the slot a new root and puts its directory back at that root. A drive number out of range
// or a root that does not fit is passed over, and the slot stays as it was. working_ is not
// rebuilt here.
void DriveHost::map_drive(int drive, const char* root) {
  if (drive < 1 || drive > drive_count) return;
  Drive& d = drives_[drive];
  std::size_t n = std::strlen(root);
  if (n >= sizeof d.root) return;
  std::memcpy(d.root, root, n + 1);
  d.relative[0] = '\0';
  mapped_[drive] = true;
}

void DriveHost::unmap_all() {
  for (bool& m : mapped_) m = false;
  // build_working and current_directory read the current drive's slot without asking mapped_, so
  // no drive may stay current once the slots are unmapped.
  current_ = 0;
}

bool DriveHost::is_mapped(int drive) const {
  return drive >= 1 && drive <= drive_count && mapped_[drive];
}

const char* DriveHost::drive_root(int drive) const {
  return is_mapped(drive) ? drives_[drive].root : nullptr;
}

void DriveHost::set_problem(const char* line) {
  std::size_t n = std::strlen(line);
  if (n >= sizeof problem_) n = sizeof problem_ - 1;
  std::memcpy(problem_, line, n);
  problem_[n] = '\0';
}

// Takes relative as it stands, without looking it up, so it must already be in the host's
// spelling. Only working_ is built from it; the host is not moved there.
void DriveHost::start_on(int drive, const char* relative) {
  if (!is_mapped(drive)) return;
  std::size_t n = std::strlen(relative);
  if (n >= sizeof drives_[drive].relative) return;
  std::memcpy(drives_[drive].relative, relative, n + 1);
  current_ = drive;
  build_working();
}

// Compares host_dir with each mapped root as text and keeps the deepest root that holds it. With
// C: at "" (depth 0) and D: at "/srv/dos" (depth 2), "/srv/dos/games" starts on D: in "games",
// while "/srv/mail" starts on C: in "srv/mail".
bool DriveHost::start_in(const char* host_dir, bool ignore_case) {
  const std::size_t length = std::strlen(host_dir);
  int best = 0;
  // Below any real depth, so that the root "", which has depth 0, can still be chosen.
  int best_depth = -1;
  for (int drive = 1; drive <= drive_count; ++drive) {
    const char* root = drive_root(drive);
    if (root == nullptr) continue;
    const std::size_t n = std::strlen(root);
    if (length < n) continue;
    const std::string_view prefix(host_dir, n);
    if (ignore_case ? !same_ignoring_case(prefix, root) : prefix != root) continue;
    // The root must end where a component ends: "/srv/dos" does not hold "/srv/dosbox", whose next
    // character is 'b'.
    if (host_dir[n] != '/' && host_dir[n] != '\0') continue;
    int depth = 0;
    for (const char* p = root; *p; ++p) depth += *p == '/';
    // Strictly deeper, so that of two drives with equally deep roots the lower one stays.
    if (depth > best_depth) {
      best = drive;
      best_depth = depth;
    }
  }
  if (best == 0) return false;
  const char* rest = host_dir + std::strlen(drive_root(best));
  if (*rest == '/') ++rest;
  start_on(best, rest);
  return true;
}

void DriveHost::start_outside_drives(const char* host_dir) {
  if (current_ != 0) return;
  std::size_t n = std::strlen(host_dir);
  if (n >= sizeof working_) return;
  std::memcpy(working_, host_dir, n + 1);
}

const char* DriveHost::drive_map_problem() { return problem_[0] ? problem_ : nullptr; }

int DriveHost::current_drive() { return current_; }

bool DriveHost::build_working() {
  if (current_ == 0) return false;
  return join(drives_[current_].root, drives_[current_].relative, working_, sizeof working_);
}

void DriveHost::select_drive(int drive) {
  if (!is_mapped(drive)) return;
  current_ = drive;
  // The drive's remembered directory becomes the host's working directory; the drive stays
  // selected even when the host cannot enter it.
  if (build_working()) enter_host_directory(working_);
}

bool DriveHost::current_directory(char* out, std::size_t size) {
  if (current_ == 0 || problem_[0]) return false;
  const char* rel = drives_[current_].relative;
  std::size_t n = std::strlen(rel);
  // Three characters for "C:\" and one for the terminator: "BBS/Node1" needs 13 bytes.
  if (3 + n + 1 > size) return false;
  out[0] = drive_letter(current_);
  out[1] = ':';
  out[2] = '\\';
  for (std::size_t i = 0; i < n; ++i) out[3 + i] = rel[i] == '/' ? '\\' : rel[i];
  out[3 + n] = '\0';
  return true;
}

// Walks dos_path one component at a time, keeping in rel the directory reached below the drive's
// root. Each name is looked up on the host and added in the spelling found there, so that "NODE1"
// from "BBS" gives "BBS/Node1". Every component must be an existing directory. relative must hold
// host_path_size bytes.
bool DriveHost::resolve(const char* dos_path, int* drive, char* relative) {
  const char* p = dos_path;
  if (p[0] == '\0') return false;
  int d = current_;
  if (p[1] == ':') {
    d = drive_letter_number(p[0]);
    if (d == 0) return false;
    p += 2;
  }
  if (!is_mapped(d)) return false;

  const char* end = p + std::strlen(p);

  char rel[host_path_size];
  std::size_t n = walk_start(p, end, drives_[d].relative, rel);

  char dir[host_path_size];
  char found[host_name_size];
  const char* q = p;
  while (q < end) {
    while (q < end && is_separator(*q)) ++q;
    const char* start = q;
    while (q < end && !is_separator(*q)) ++q;
    std::size_t len = static_cast<std::size_t>(q - start);
    // Only separators were left, as in "C:\BBS\", so the walk is complete.
    if (len == 0) break;
    if (len >= sizeof found) return false;
    char component[host_name_size];
    std::memcpy(component, start, len);
    component[len] = '\0';
    if (std::strcmp(component, ".") == 0) continue;
    if (std::strcmp(component, "..") == 0) {
      // A step above the drive's root fails the whole path. Otherwise the last component is cut
      // off the text: "BBS/Node1" goes from length 9 to 4, then to 3 without the separator.
      if (n == 0) return false;
      while (n > 0 && rel[n - 1] != '/') --n;
      if (n > 0) --n;  // the separator before the last component
      rel[n] = '\0';
      continue;
    }
    if (!join(drives_[d].root, rel, dir, sizeof dir)) return false;
    if (!find_name(dir, component, EntryKind::directory, found, sizeof found)) return false;
    std::size_t fl = std::strlen(found);
    // Counts a separator and the terminator; at the root no separator is written, so one byte
    // stays spare.
    if (n + 1 + fl + 1 > sizeof rel) return false;
    if (n) rel[n++] = '/';
    std::memcpy(rel + n, found, fl + 1);
    n += fl;
  }
  *drive = d;
  // The results are written only after the whole walk, so a failed path leaves the caller's values
  // alone.
  std::memcpy(relative, rel, n + 1);
  return true;
}

bool DriveHost::change_directory(const char* dos_path) {
  int d = 0;
  char rel[host_path_size];
  if (!resolve(dos_path, &d, rel)) return false;
  // On the current drive the host is moved first, and working_ and relative change only once that
  // has worked, so the three stay in step after a failure. On another drive only its remembered
  // directory changes; select_drive enters it later.
  if (d == current_) {
    char target[host_path_size];
    if (!join(drives_[d].root, rel, target, sizeof target)) return false;
    if (!enter_host_directory(target)) return false;
    std::memcpy(working_, target, std::strlen(target) + 1);
  }
  std::memcpy(drives_[d].relative, rel, std::strlen(rel) + 1);
  return true;
}

// Repeats the walk of resolve, but stops with the host path reached and the reason. Unlike resolve
// it accepts an empty path, which stands for the current directory. The drives' remembered
// directories are not changed.
HostError DriveHost::explain_directory(const char* dos_path, char* tried, std::size_t size) {
  if (size == 0) return {HostError::too_long, 0};
  tried[0] = '\0';
  const char* p = dos_path;
  int d = current_;
  if (p[0] != '\0' && p[1] == ':') {
    d = drive_letter_number(p[0]);
    p += 2;
  }
  if (!is_mapped(d)) return {HostError::missing, 0};
  const char* end = p + std::strlen(p);
  char rel[host_path_size];
  std::size_t n = walk_start(p, end, drives_[d].relative, rel);
  char dir[host_path_size];
  char found[host_name_size];
  // Ends the walk with host_path as the path tried; one that does not fit leaves tried empty
  // rather than cut.
  const auto at = [&](const char* host_path, HostError why) {
    if (!copy_host_path(host_path, tried, size)) tried[0] = '\0';
    // Found by the host's own look but not by the walk: refused by a rule.
    return why.failed() ? why : HostError{HostError::denied, 0};
  };
  for (const char* q = p; q < end;) {
    while (q < end && is_separator(*q)) ++q;
    const char* start = q;
    while (q < end && !is_separator(*q)) ++q;
    const std::size_t len = static_cast<std::size_t>(q - start);
    if (len == 0) break;
    if (!join(drives_[d].root, rel, dir, sizeof dir)) return at("", {HostError::too_long, 0});
    if (len >= sizeof found) return at(dir, {HostError::too_long, 0});
    char component[host_name_size];
    std::memcpy(component, start, len);
    component[len] = '\0';
    if (std::strcmp(component, ".") == 0) continue;
    if (std::strcmp(component, "..") == 0) {
      if (n == 0) return at(dir, {HostError::missing, 0});  // above the drive's root
      while (n > 0 && rel[n - 1] != '/') --n;
      if (n > 0) --n;
      rel[n] = '\0';
      continue;
    }
    char next[host_path_size];
    // Joined with the component as typed, since a name that is not found has no host spelling to
    // show.
    if (!join(dir, component, next, sizeof next)) return at(dir, {HostError::too_long, 0});
    if (!find_name(dir, component, EntryKind::directory, found, sizeof found))
      return at(next, directory_error(next));
    const std::size_t fl = std::strlen(found);
    if (n + 1 + fl + 1 > sizeof rel) return at(next, {HostError::too_long, 0});
    if (n) rel[n++] = '/';
    std::memcpy(rel + n, found, fl + 1);
    n += fl;
  }
  if (!join(drives_[d].root, rel, dir, sizeof dir)) return at("", {HostError::too_long, 0});
  // Entered only on the current drive, as in change_directory; on another drive it is enough that
  // the walk found it.
  if (d == current_ && !enter_host_directory(dir)) return at(dir, directory_error(dir));
  if (!copy_host_path(dir, tried, size)) tried[0] = '\0';
  return {};
}

bool DriveHost::find_directory(const char* dos_directory, HostDirectory& out) {
  out.given_host_path = false;
  if (dos_directory[0] == '\0') {
    // Empty until a start has set it. It can be set with no drive current, so bare names work
    // outside the drives too.
    if (working_[0] == '\0') return false;
    std::memcpy(out.path, working_, std::strlen(working_) + 1);
    return true;
  }
  int d = 0;
  char rel[host_path_size];
  if (!resolve(dos_directory, &d, rel)) return false;
  return join(drives_[d].root, rel, out.path, sizeof out.path);
}

bool DriveHost::place_in(const HostDirectory& dir, const char* name, Place& out) {
  if (!join(dir.path, name, out.path, sizeof out.path)) return false;
  // Counted back from the end, so the joining separator needs no thought: "/c/A.TXT" has 8
  // characters, its name 5, so name_at is 3.
  out.name_at = std::strlen(out.path) - std::strlen(name);
  out.given_host_path = dir.given_host_path;
  return true;
}

bool DriveHost::find_entry(const HostDirectory& dir, const char* name, EntryKind kind, Place& out) {
  if (!is_entry_name(name)) return false;
  char found[host_name_size];
  return find_name(dir.path, name, kind, found, sizeof found) && place_in(dir, found, out);
}

// Makes the path without looking for the entry, so the name may be new and keeps the caller's
// spelling.
bool DriveHost::place_as_given(const HostDirectory& dir, const char* name, Place& out) {
  return is_entry_name(name) && place_in(dir, name, out);
}

bool DriveHost::return_to(const HostDirectory& dir) {
  if (dir.path[0] == '\0' || !enter_host_directory(dir.path)) return false;
  if (!copy_host_path(dir.path, working_, sizeof working_)) return false;
  // The directory is now held as a host path alone: current_directory fails until a drive is
  // selected, while find_directory still answers "" from working_.
  current_ = 0;
  return true;
}

bool DriveHost::host_file_place(const char* host_path, Place& out) {
  const char* slash = std::strrchr(host_path, '/');
  // Splits at the last '/': "a.txt" lies in ".", "/a.txt" in "/", and "/srv/a.txt" in "/srv".
  const char* name = slash ? slash + 1 : host_path;
  if (!is_entry_name(name)) return false;
  HostDirectory dir;
  char dir_text[host_path_size];
  if (slash == nullptr) {
    if (!copy_host_path(".", dir_text, sizeof dir_text)) return false;
  } else if (slash == host_path) {
    if (!copy_host_path("/", dir_text, sizeof dir_text)) return false;
  } else {
    const std::size_t n = static_cast<std::size_t>(slash - host_path);
    if (n + 1 > sizeof dir_text) return false;
    std::memcpy(dir_text, host_path, n);
    dir_text[n] = '\0';
  }
  return host_directory(dir_text, dir) && place_in(dir, name, out);
}

// A word with a '/' must be an absolute path and is not checked for existence here; a bare word is
// tried in PATH's entries in order, and the first that may be executed wins. After a false answer
// out may hold a rejected candidate.
bool DriveHost::find_command(const char* word, Place& out) {
  if (std::strchr(word, '/') != nullptr) {
    // An absolute path, taken as it is.
    const char* name = std::strrchr(word, '/') + 1;
    if (word[0] != '/' || !is_entry_name(name) || !copy_host_path(word, out.path, sizeof out.path))
      return false;
    out.name_at = static_cast<std::size_t>(name - word);
    out.given_host_path = true;  // a variable's host path, found through no drive
    return true;
  }
  if (!is_entry_name(word)) return false;
  const char* search = environment("PATH");
  if (search == nullptr) return false;
  // A copy to cut into entries; the value itself is the host's.
  char entries[host_path_size];
  // A PATH too long for the copy finds nothing, rather than being searched in part.
  if (!copy_host_path(search, entries, sizeof entries)) return false;
  for (char* entry = entries; entry != nullptr;) {
    char* end = std::strchr(entry, ':');
    if (end != nullptr) *end = '\0';
    HostDirectory dir;
    dir.given_host_path = true;  // PATH's entries are host paths too
    // Only absolute entries count; an empty one, which a POSIX shell takes as the current
    // directory, is skipped.
    if (entry[0] == '/' && copy_host_path(entry, dir.path, sizeof dir.path) &&
        place_in(dir, word, out) && !may_execute(out).failed())
      return true;
    entry = end != nullptr ? end + 1 : nullptr;
  }
  return false;
}

// Null when there is nothing to warn of: either the process is not privileged, or the runner's
// command line already changes the account.
const char* DriveHost::privileged_runner_warning(const char* const* argv, std::size_t count) {
  if (!privileged() || starts_as_another_account(argv, count)) return nullptr;
  return "the runner runs as root, so that a program in the DOS game can reach every file of "
         "the system through the emulator (start it as another account: put setpriv "
         "--reuid=dosbox --regid=dosbox --clear-groups -- at the head of ZENTU_RUNNER)";
}

}  // namespace zentu
