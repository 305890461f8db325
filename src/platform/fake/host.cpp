// In-memory host for unit tests.
#include "platform/fake/host.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/host_path.hpp"
#include "text/ascii_case.hpp"
#include "text/interpreter_tail.hpp"

namespace zentu {
namespace {

// "/a/b" gives "/a"; "/a", "/" and a path without a slash all give "/", so a climb from parent to
// parent ends there.
std::string parent_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == 0 || slash == std::string::npos) return "/";
  return path.substr(0, slash);
}

// A join that fails gives an empty string, which find_name then looks up like any other path.
std::string child(const std::string& dir, const std::string& name) {
  char path[host_path_size];
  return join_host_path(dir.c_str(), name.c_str(), path, sizeof path) ? path : "";
}

}  // namespace

// add_dir stops at "/" without adding it, so the root has to be there from the start.
FakeHost::FakeHost() { dirs_["/"] = true; }

void FakeHost::add_dir(const std::string& path) {
  // Adds the missing parents too: "/a/b" puts in "/a/b" and "/a".
  for (std::string p = path; p != "/"; p = parent_of(p)) dirs_[p] = true;
}

void FakeHost::add_file(const std::string& path, const std::string& bytes, Seconds mtime) {
  add_dir(parent_of(path));
  // Replaces the whole record, so a file added again loses its executable flag. add_program
  // therefore sets the flag after this call.
  files_[path] = File{bytes, mtime};
}

// An exact spelling wins; otherwise names that differ just in case compete, and the first in byte
// order is taken. With "README" and "Readme" present, "readme" finds "README". The result is the
// name as stored, not as asked for.
bool FakeHost::find_name(const char* host_dir, const char* name, EntryKind kind, char* found,
                         std::size_t size) {
  std::string dir = host_dir;
  if (dirs_.count(dir) == 0) return false;
  auto fits = [&](const std::string& p) {
    bool is_dir = dirs_.count(p) != 0;
    bool is_file = files_.count(p) != 0;
    if (kind == EntryKind::directory) return is_dir;
    if (kind == EntryKind::file) return is_file;
    return is_dir || is_file;
  };
  std::string best;
  std::string exact = child(dir, name);
  if (fits(exact)) {
    best = name;
  } else {
    bool any = false;
    for (const std::string& n : names_in(dir)) {
      // The kind is tested for each candidate, so a directory whose name matches does not hide a
      // file that differs from it in case.
      if (!same_ignoring_case(n, name) || !fits(child(dir, n))) continue;
      if (!any || n < best) best = n;
      any = true;
    }
    if (!any) return false;
  }
  // The terminator must fit as well; when it does not, found is left as it was.
  if (best.size() + 1 > size) return false;
  std::memcpy(found, best.c_str(), best.size() + 1);
  return true;
}

std::vector<std::string> FakeHost::names_in(const std::string& path) const {
  std::vector<std::string> names;
  // The root is skipped because parent_of gives "/" for it, which would list it inside itself
  // under an empty name.
  for (const auto& [p, unused] : dirs_)
    if (p != "/" && parent_of(p) == path) names.push_back(p.substr(p.rfind('/') + 1));
  for (const auto& [p, unused] : files_)
    if (parent_of(p) == path) names.push_back(p.substr(p.rfind('/') + 1));
  std::sort(names.begin(), names.end());
  return names;
}

bool FakeHost::name_too_long(const Place& place) {
  // The size includes the terminator, so the longest name accepted has host_name_size - 1 bytes.
  return place.name().size() + 1 > host_name_size;
}

bool FakeHost::in_directory(const Place& place) const {
  return dirs_.count(parent_of(place.path)) != 0;
}

bool FakeHost::enter_host_directory(const char* host_dir) { return dirs_.count(host_dir) != 0; }

HostError FakeHost::trusted_program(const Place& program) {
  if (dirs_.count(program.path)) return {HostError::not_a_file, 0};
  if (files_.find(program.path) == files_.end()) return {HostError::missing, 0};
  if (untrusted.count(program.path)) return {HostError::untrusted, 0};
  return {};
}

HostError FakeHost::check_socket(std::string_view socket) {
  if (not_sockets.count(std::string(socket))) return {HostError::other, 10038};
  return {};
}

Host::TailFit FakeHost::fit_runner_tail(char* tail) {
  TailFit fit;
  fit.code_page = tail_code_page;
  // Works in place, one byte for one byte, so the tail keeps its length. With tail_unfit "#",
  // "A#B#" becomes "A_B_" and two changes are counted.
  for (char* p = tail; *p != '\0'; ++p) {
    if (tail_unfit.find(*p) == std::string::npos) continue;
    *p = '_';
    ++fit.changed;
  }
  return fit;
}

HostError FakeHost::may_execute(const Place& program) {
  if (HostError why = trusted_program(program); why.failed()) return why;
  // at() cannot throw here: trusted_program has already answered for a path that is not in files_.
  if (!files_.at(program.path).executable) return {HostError::not_executable, 0};
  return {};
}

bool FakeHost::is_batch_file(const Place& program) {
  if (!windows_programs) return false;
  const std::string_view name = program.name();
  // Without this test the subtraction below would wrap for a short name. A name that is just
  // ".bat" does count as a batch file.
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  return same_ignoring_case(ext, ".bat") || same_ignoring_case(ext, ".cmd");
}

Opened FakeHost::hold_program(const Place& program) {
  if (!windows_programs) return {};
  if (files_.count(program.path) == 0) return {no_file, {HostError::missing, 0}};
  if (cannot_hold.count(program.path)) return {no_file, {HostError::denied, 32}};
  // The handle is in holding mode, so write and read_at refuse it; it stays open until it is
  // closed or start_and_wait takes it in request.held.
  return opened(program.path, Open::holding);
}

Ended FakeHost::start_and_wait(const StartRequest& request) {
  Ended ended;
  const char* const* argv = request.argv;
  Launch launch;
  // The held files are closed before any check, so the caller's handles are gone even when the
  // start fails. Each path is noted first, since close erases the entry that has it.
  for (const FileHandle h : request.held) {
    auto it = open_.find(h);
    if (it != open_.end()) launch.held.push_back(it->second.path);
    close(h);
  }
  // As the system's start: what is no file there does not start.
  if (dirs_.count(argv[0])) {
    ended.error = {HostError::denied, 13};
    return ended;
  }
  if (files_.count(argv[0]) == 0) {
    ended.error = {HostError::missing, 2};
    return ended;
  }
  if (refused.count(argv[0])) {
    ended.error = {HostError::refused, 0};
    return ended;
  }
  Place program;
  std::snprintf(program.path, sizeof program.path, "%s", argv[0]);
  // The name starts after the last slash: 5 for "/bin/x.bat". Without a slash, npos + 1 wraps to 0
  // and the whole text is the name.
  program.name_at = std::string_view(argv[0]).rfind('/') + 1;
  if (is_batch_file(program)) {
    // The tail and every word of argv, the program's own path included, must pass; a single
    // failure ends the start before it is recorded in launches.
    bool passes = batch_passes_word(request.tail);
    for (const char* const* a = argv; *a; ++a) passes = passes && batch_passes_word(*a);
    if (!passes) {
      ended.error = {HostError::not_quotable, 0};
      return ended;
    }
  }
  for (const char* const* a = argv; *a; ++a) launch.argv.push_back(*a);
  // Directory and tail are copied as strings, so the record stays readable after the request is
  // gone.
  launch.dir = request.directory->path;
  launch.tail = std::string(request.tail);
  launch.output = request.output;
  launch.bridged = request.bridge != nullptr && request.bridge->open;
  // The report is filled in before the started callback and the watch are called, so both can
  // already read it from the bridge.
  if (launch.bridged) request.bridge->relay = relay;
  // Recorded ahead of the callbacks, so on_launch finds its own start as the last of launches.
  // Starts that failed above leave no record.
  launches.push_back(launch);
  if (request.started != nullptr) request.started(request.started_context);
  // The watch hears of the relay only for a bridged start. Refusals come first, then the
  // acceptance, the end, and last a runner stop, which is left out when the runner stopped by
  // itself.
  if (RelayWatch* watch = launch.bridged ? request.bridge->watch : nullptr) {
    for (const RelayRefusal& r : relay_refusals) watch->refused(r);
    if (relay_more_refused != 0) watch->more_refused(relay_more_refused);
    if (relay.accepted) watch->accepted(relay.accepted_port);
    watch->ended(relay);
    if (relay.runner_stop != RunnerStop::by_itself) watch->runner_stopped(relay.runner_stop);
  }
  // Runs before exit_status is read, so the hook can choose the status of this very start.
  if (on_launch) on_launch(*this);
  ended.how = Ended::exited;
  ended.value = exit_status;
  return ended;
}

HostError FakeHost::open_serial_bridge(SerialBridge& out) {
  // Reset first, so a failed opening leaves a default bridge and not the values of an earlier one.
  out = SerialBridge{};
  if (bridge_error.failed()) return bridge_error;
  out.open = true;
  out.port = bridge_port;
  std::snprintf(out.config_path, sizeof out.config_path, "%s", bridge_path.c_str());
  ++bridges_open;
  return {};
}

void FakeHost::close_serial_bridge(SerialBridge& bridge) {
  // The count falls only for an open bridge, so closing the same one twice lowers it once.
  if (bridge.open) --bridges_open;
  bridge.open = false;
}

bool FakeHost::modified_time(const Place& place, Seconds* out) {
  auto it = files_.find(place.path);
  // Directories have no time here: for them, as for a missing file, the answer is false and out
  // keeps its value.
  if (it == files_.end()) return false;
  *out = it->second.mtime;
  return true;
}

namespace {

// A fixed date keeps tests independent of the time zone; the time of day
// follows the clock. format takes the hour, minute and second.
template <std::size_t N>
void fake_time(Seconds when, const char* format, char (&out)[N]) {
  // Worked for the default clock of 1'000'000'000: 277777 hours leave 1, 16666666 minutes leave
  // 46, and 40 seconds remain, so the time reads 01:46:40.
  const int h = static_cast<int>((when / 3600) % 24);
  const int m = static_cast<int>((when / 60) % 60);
  const int s = static_cast<int>(when % 60);
  char text[64];
  std::snprintf(text, sizeof text, format, h, m, s);
  // Copies N - 1 bytes whatever the length of the text, so N - 1 must not exceed the 64 bytes of
  // the buffer.
  std::memcpy(out, text, N - 1);
  out[N - 1] = '\0';
}

}  // namespace

void FakeHost::local_time_text(Seconds when, char (&out)[local_time_size]) {
  fake_time(when, "Mon Jan 05 %02d:%02d:%02d 2026", out);
}

void FakeHost::local_time_iso(Seconds when, char (&out)[iso_time_size]) {
  fake_time(when, "2026-01-05T%02d:%02d:%02d+00:00", out);
}

Opened FakeHost::opened(const std::string& path, decltype(Open::mode) mode) {
  // Numbers only go up and are not used again, so a handle that was closed cannot reach a file
  // opened later.
  int h = next_handle_++;
  open_[h] = Open{path, {}, 0, mode};
  return {h, {}};
}

Opened FakeHost::open_read(const Place& place) {
  // The checks run in a fixed order and the first that applies names the error; a directory with
  // an overlong name is reported as too long.
  if (name_too_long(place)) return {no_file, {HostError::too_long, 36}};
  if (dirs_.count(place.path)) return {no_file, {HostError::not_a_file, 0}};
  if (files_.count(place.path) == 0) return {no_file, {HostError::missing, 0}};
  if (unreadable.count(place.path)) return {no_file, {HostError::denied, 13}};
  return opened(place.path, Open::reading);
}

long FakeHost::read(FileHandle file, char* buf, std::size_t size) {
  auto it = open_.find(file);
  if (it == open_.end()) return -1;
  // The bytes are looked up at each read, not copied at opening, so an append made meanwhile is
  // seen. With size 4, a file of 10 bytes gives 4, 4, 2 and then 0.
  const std::string& bytes = files_[it->second.path].bytes;
  std::size_t n = bytes.size() - it->second.offset;
  if (n > size) n = size;
  std::memcpy(buf, bytes.data() + it->second.offset, n);
  it->second.offset += n;
  bytes_read += n;
  return static_cast<long>(n);
}

long FakeHost::read_at(FileHandle file, std::uint64_t offset, char* buf, std::size_t size) {
  auto it = open_.find(file);
  if (it == open_.end() || it->second.mode != Open::reading) return -1;
  const std::string& bytes = files_[it->second.path].bytes;
  // Must come before the subtraction, which would wrap for an offset past the end. Neither the
  // handle's own offset nor bytes_read moves in this method.
  if (offset >= bytes.size()) return 0;
  std::size_t n = bytes.size() - static_cast<std::size_t>(offset);
  if (n > size) n = size;
  std::memcpy(buf, bytes.data() + offset, n);
  return static_cast<long>(n);
}

const char* FakeHost::environment(const char* name) {
  auto it = environment_values.find(name);
  // The pointer leads into the map's string, so it holds only until that variable is changed or
  // removed.
  return it == environment_values.end() ? nullptr : it->second.c_str();
}

Opened FakeHost::open_append(const Place& place) {
  if (name_too_long(place)) return {no_file, {HostError::too_long, 36}};
  if (dirs_.count(place.path)) return {no_file, {HostError::not_a_file, 0}};
  if (!in_directory(place)) return {no_file, {HostError::missing, 2}};
  // Must precede the next line, whose operator[] creates the file; after it, the file would no
  // longer count as new.
  if (!files_.count(place.path)) created_as[place.path] = "shared";
  // The time is set at opening and not by later writes. Existing contents stay.
  files_[place.path].mtime = clock;
  return opened(place.path, Open::appending);
}

Opened FakeHost::open_log(const Place& place) {
  if (name_too_long(place)) return {no_file, {HostError::too_long, 36}};
  if (dirs_.count(place.path)) return {no_file, {HostError::not_a_file, 0}};
  const std::string path = place.path;
  const std::string dir = path.substr(0, path.rfind('/'));
  if (dirs_.count(dir.empty() ? "/" : dir) == 0) return {no_file, {HostError::missing, 0}};
  // A read-only directory stops only the creation of a log; one that is already there still opens.
  if (read_only_dirs.count(dir) && !files_.count(path)) return {no_file, {HostError::denied, 13}};
  if (!files_.count(path)) created_as[path] = "log";
  files_[path].mtime = clock;
  return opened(path, Open::appending);
}

HostError FakeHost::may_write_directory(const HostDirectory& dir) {
  if (dirs_.count(dir.path) == 0)
    return {files_.count(dir.path) ? HostError::not_a_file : HostError::missing, 0};
  if (read_only_dirs.count(dir.path)) return {HostError::denied, 13};
  return {};
}

// Relative paths are taken from the working directory and trailing slashes dropped: "logs/" under
// "/srv" gives "/srv/logs". A ".." is looked up as spelled, not resolved. On false, out is
// unchanged.
bool FakeHost::host_directory(const char* host_path, HostDirectory& out) {
  std::string p = host_path;
  if (p.empty()) return false;
  if (p == ".")
    p = working_directory();
  else if (p[0] != '/')
    p = std::string(working_directory()) + "/" + p;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (dirs_.count(p) == 0 || p.size() + 1 > sizeof out.path) return false;
  std::memcpy(out.path, p.c_str(), p.size() + 1);
  return true;
}

void FakeHost::error_text(const HostError& error, char* out, std::size_t size) {
  // Indexed by kind, so the order must follow that of HostError's kinds. The assertion checks only
  // the number of entries, not their order.
  static const char* const kinds[] = {"none",           "missing", "not a file", "denied",
                                      "not executable", "refused", "too long",   "untrusted",
                                      "not quotable",   "other"};
  static_assert(sizeof kinds / sizeof kinds[0] == HostError::other + 1);
  std::snprintf(out, size, "%s (%d)", kinds[error.kind], error.code);
}

// Makes the same checks as open_append in the same order, but creates nothing; a change to one
// belongs in the other.
HostError FakeHost::may_append(const Place& place) {
  if (name_too_long(place)) return {HostError::too_long, 36};
  if (dirs_.count(place.path)) return {HostError::not_a_file, 0};
  if (!in_directory(place)) return {HostError::missing, 2};
  return {};
}

HostError FakeHost::may_replace(const Place& place) {
  if (name_too_long(place)) return {HostError::too_long, 36};
  if (dirs_.count(place.path)) return {HostError::not_a_file, 0};
  if (!in_directory(place)) return {HostError::missing, 2};
  // Unlike in open_log, an existing file makes no difference. open_replacement repeats these
  // checks and has to agree with them.
  if (read_only_dirs.count(std::string(place.directory().substr(0, place.name_at - 1))))
    return {HostError::denied, 13};
  return {};
}

HostError FakeHost::may_start(const Place& program) {
  // File, trust and executable flag are settled first, so a program that is both untrusted and
  // refused is reported as untrusted.
  if (HostError why = may_execute(program); why.failed()) return why;
  if (refused.count(program.path)) return {HostError::refused, 8};
  return {};
}

Opened FakeHost::open_replacement(const Place& place) {
  if (name_too_long(place)) return {no_file, {HostError::too_long, 36}};
  if (dirs_.count(place.path)) return {no_file, {HostError::not_a_file, 0}};
  if (!in_directory(place)) return {no_file, {HostError::missing, 2}};
  if (read_only_dirs.count(std::string(place.directory().substr(0, place.name_at - 1))))
    return {no_file, {HostError::denied, 13}};
  // The tree is not touched yet: the new contents gather in pending, and readers see the old file
  // until commit_replacement.
  return opened(place.path, Open::replacing);
}

HostError FakeHost::write(FileHandle file, const char* buf, std::size_t size) {
  auto it = open_.find(file);
  // A file open for reading (or held) takes no write, as a descriptor
  // opened for reading does not.
  if (it == open_.end() || it->second.mode == Open::reading || it->second.mode == Open::holding)
    return {HostError::other, 9};
  // Comes after the handle check, so a bad handle keeps its own error even while writes are set to
  // fail.
  if (fail_writes) return {HostError::other, 28};  // as a full disk
  // An append reaches the file at once and is listed in disk_calls; a replacement's bytes are
  // listed only through its commit.
  if (it->second.mode == Open::appending) {
    disk_calls.push_back("append " + it->second.path);
    files_[it->second.path].bytes.append(buf, size);
  } else {
    it->second.pending.append(buf, size);
  }
  return {};
}

HostError FakeHost::append_line(FileHandle file, const char* line, std::size_t size, LogWait wait) {
  // Noted before the handle is checked, so a call that fails still counts.
  log_waits.push_back(wait);
  auto it = open_.find(file);
  if (it == open_.end()) return {HostError::other, 9};
  std::string& bytes = files_[it->second.path].bytes;
  // Ends an unfinished last line so that the new one starts on its own: "abc" followed by "x\n"
  // gives "abc\nx\n". This byte does not pass through write and gets no entry in disk_calls.
  if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  return write(file, line, size);
}

void FakeHost::start_writeback(FileHandle file) {
  auto it = open_.find(file);
  if (it != open_.end()) disk_calls.push_back("writeback " + it->second.path);
}

HostError FakeHost::sync_file(FileHandle file) {
  auto it = open_.find(file);
  if (it == open_.end()) return {HostError::other, 9};
  // The attempt is listed even when it is set to fail. For a replacement the path is the place it
  // will take, so failing_syncs can name it before the commit.
  disk_calls.push_back("sync " + it->second.path);
  if (failing_syncs.count(it->second.path)) return {HostError::other, 5};
  return {};
}

HostError FakeHost::sync_directory(const Place& place) {
  const std::string dir = parent_of(place.path);
  // The first answer is kept, a failure included, and given again without another entry in
  // disk_calls, until a commit into the directory clears it.
  if (auto it = synced_.find(dir); it != synced_.end()) return it->second;
  disk_calls.push_back("sync directory " + dir);
  HostError why;
  if (dirs_.count(dir) == 0)
    why = {HostError::missing, 2};
  else if (failing_syncs.count(dir))
    why = {HostError::other, 5};
  synced_[dir] = why;
  return why;
}

bool FakeHost::commit_replacement(FileHandle file) {
  auto it = open_.find(file);
  if (it == open_.end()) return false;
  disk_calls.push_back("commit " + it->second.path);
  // The commit changes the directory, so its earlier sync no longer covers it and the next
  // sync_directory has to run anew.
  synced_.erase(parent_of(it->second.path));
  // The record is replaced whole: the time is the clock's at the commit, and the executable flag
  // of the old file is lost.
  files_[it->second.path] = File{it->second.pending, clock, false};
  // Erased last, because the lines above still read through the iterator. The handle is closed
  // from here on.
  open_.erase(it);
  return true;
}

// The pending contents go with the entry and the file at the path stays as it was. A plain close
// of a replacement has the same effect.
void FakeHost::discard_replacement(FileHandle file) { open_.erase(file); }

void FakeHost::close(FileHandle file) { open_.erase(file); }

void FakeHost::write_console(const char* text, std::size_t size) { console.append(text, size); }

}  // namespace zentu
