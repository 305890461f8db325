// In-memory host for unit tests.
#include "platform/fake_host.hpp"

#include <cstdio>
#include <cstring>

namespace zentu {
namespace {

// The result always starts the walk towards the root: "/a/b" gives "/a", while "/a", a name
// without a slash and "/" itself all give "/". Loops that climb until they reach "/" therefore
// end.
std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == 0 || slash == std::string::npos) return "/";
  return path.substr(0, slash);
}

std::string child(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Folds only ASCII letters; other bytes must match exactly.
bool same_ignoring_case(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

FakeHost::FakeHost() { dirs_["/"] = true; }

void FakeHost::add_dir(const std::string& path) {
  // Registers the missing ancestors too: "/a/b" enters "/a/b" and then "/a". The root is left out
  // here because the constructor has already entered it.
  for (std::string p = path; p != "/"; p = parent_of(p)) dirs_[p] = true;
}

void FakeHost::add_file(const std::string& path, const std::string& bytes, Seconds mtime) {
  add_dir(parent_of(path));
  files_[path] = File{bytes, mtime};
}

// An exact match wins; otherwise the smallest name in byte order that matches ignoring case, so
// the answer does not depend on the order of set-up.
bool FakeHost::find_entry(const char* host_dir, const char* name, Entry kind, char* found,
                          std::size_t size) {
  std::string dir = host_dir;
  if (dirs_.count(dir) == 0) return false;
  auto fits = [&](const std::string& p) {
    bool is_dir = dirs_.count(p) != 0;
    bool is_file = files_.count(p) != 0;
    if (kind == Entry::directory) return is_dir;
    if (kind == Entry::file) return is_file;
    return is_dir || is_file;
  };
  std::string best;
  std::string exact = child(dir, name);
  if (fits(exact)) {
    best = name;
  } else {
    // Every entry directly inside dir, in byte order.
    std::vector<std::string> names;
    // The root is its own parent, so without the first test it would be listed as an entry of
    // itself with an empty name.
    for (const auto& [p, unused] : dirs_)
      if (p != "/" && parent_of(p) == dir) names.push_back(p.substr(p.rfind('/') + 1));
    for (const auto& [p, unused] : files_)
      if (parent_of(p) == dir) names.push_back(p.substr(p.rfind('/') + 1));
    bool any = false;
    for (const std::string& n : names) {
      // The kind is checked before names compete, so a directory "DATA" cannot hide a file "data"
      // when a file is wanted.
      if (!same_ignoring_case(n, name) || !fits(child(dir, n))) continue;
      if (!any || n < best) best = n;
      any = true;
    }
    if (!any) return false;
  }
  // The terminator counts: an 8-character name needs size 9. On failure found is left untouched.
  if (best.size() + 1 > size) return false;
  std::memcpy(found, best.c_str(), best.size() + 1);
  return true;
}

bool FakeHost::enter_host_directory(const char* host_dir) {
  return dirs_.count(host_dir) != 0;
}

bool FakeHost::start_and_wait(const char* dos_path, const char* tail) {
  // A tail of 126 characters or more fails before anything is recorded or on_launch runs.
  if (std::strlen(tail) > 125) return false;
  launches.push_back({dos_path, tail});
  // Runs after the launch is recorded, so the callback can already see its own entry at the back
  // of launches.
  if (on_launch) on_launch(*this);
  return true;
}

bool FakeHost::modified_time(const char* name, Seconds* out) {
  char path[host_path_size];
  if (!bare_name_path(name, Entry::file, true, path, sizeof path)) return false;
  *out = files_.at(path).mtime;
  return true;
}

void FakeHost::local_time_text(Seconds when, char out[26]) {
  // A fixed date keeps tests independent of the time zone; the time of day
  // follows the clock.
  const int h = static_cast<int>((when / 3600) % 24);
  // With the default clock of 1000000000 the three values are 1, 46 and 40, giving 01:46:40.
  const int m = static_cast<int>((when / 60) % 60);
  const int s = static_cast<int>(when % 60);
  char text[64];
  std::snprintf(text, sizeof text, "Mon Jan 05 %02d:%02d:%02d 2026\n", h, m, s);
  // 24 characters of text, the newline and the terminator make exactly 26 bytes.
  std::memcpy(out, text, 26);
}

FileHandle FakeHost::open_read(const char* name) {
  char path[host_path_size];
  if (!bare_name_path(name, Entry::any, true, path, sizeof path)) return no_file;
  // The lookup accepts any kind of entry, so a directory is turned away here.
  if (files_.count(path) == 0) return no_file;
  int h = next_handle_++;
  open_[h] = Open{path, {}, 0, Open::reading};
  return h;
}

// Each handle keeps its own offset: a 10-byte file read with size 4 returns 4, 4, 2 and then 0.
long FakeHost::read(FileHandle file, char* buf, std::size_t size) {
  auto it = open_.find(file);
  if (it == open_.end()) return -1;
  const std::string& bytes = files_[it->second.path].bytes;
  std::size_t n = bytes.size() - it->second.offset;
  if (n > size) n = size;
  std::memcpy(buf, bytes.data() + it->second.offset, n);
  it->second.offset += n;
  return static_cast<long>(n);
}

FileHandle FakeHost::open_append(const char* name) {
  char path[host_path_size];
  if (!bare_name_path(name, Entry::any, false, path, sizeof path)) return no_file;
  if (dirs_.count(path)) return no_file;
  // Creates a missing file empty and keeps the bytes of an existing one; the time is set at
  // opening, not by later writes.
  files_[path].mtime = clock;
  int h = next_handle_++;
  open_[h] = Open{path, {}, 0, Open::appending};
  return h;
}

FileHandle FakeHost::open_replacement(const char* name) {
  char path[host_path_size];
  if (!bare_name_path(name, Entry::any, false, path, sizeof path)) return no_file;
  if (dirs_.count(path)) return no_file;
  int h = next_handle_++;
  open_[h] = Open{path, {}, 0, Open::replacing};
  return h;
}

bool FakeHost::write(FileHandle file, const char* buf, std::size_t size) {
  auto it = open_.find(file);
  if (it == open_.end() || fail_writes) return false;
  // Appended bytes show in the file at once, while a replacement's bytes stay with its handle
  // until the commit.
  if (it->second.mode == Open::appending)
    files_[it->second.path].bytes.append(buf, size);
  else
    it->second.pending.append(buf, size);
  return true;
}

bool FakeHost::commit_replacement(FileHandle file) {
  auto it = open_.find(file);
  if (it == open_.end()) return false;
  // Swaps in contents and time together, even when nothing was written; the handle is gone
  // afterwards.
  files_[it->second.path] = File{it->second.pending, clock};
  open_.erase(it);
  return true;
}

void FakeHost::discard_replacement(FileHandle file) { open_.erase(file); }

void FakeHost::close(FileHandle file) { open_.erase(file); }

void FakeHost::write_console(const char* text, std::size_t size) { console.append(text, size); }

// Drops uncommitted replacements, leaving their targets as they were, but keeps other handles so
// open_files() still counts them. The throw hands the exit code to the caller's catch.
void FakeHost::exit_process(int code) {
  for (auto it = open_.begin(); it != open_.end();)
    it = it->second.mode == Open::replacing ? open_.erase(it) : std::next(it);
  throw FakeExit{code};
}

}  // namespace zentu
