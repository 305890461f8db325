// The host: the DOS services the program is written against, behind one
// interface with a POSIX, a Windows and an in-memory version.
//
// A host only answers and does: it keeps the drives and their current
// directories, resolves DOS paths and finds entries case-blind, opens, reads,
// writes and replaces files at places it has resolved, tells whether a file
// may be executed, finds a command on its search path, starts an argv in a
// directory and waits, reads its environment, and tells the time. It never
// decides anything of the run: which names are tried for a program, how long a command tail may be, how the tail becomes words, what
// a failure means and when the process ends all belong to run/.
//
// Nothing here is POSIX or Windows: host paths are byte strings in the
// host's own spelling, and failures carry a host-neutral kind next to the
// host's own code for a log line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zentu {

using Seconds = std::int64_t;
using FileHandle = int;
inline constexpr FileHandle no_file = -1;

// Whether the host spells its paths and its texts in code page 437
// (Windows, whose UTF-16 names it converts) rather than as the system's own
// bytes (POSIX, UTF-8 where they are valid).
#ifdef _WIN32
inline constexpr bool host_texts_in_cp437 = true;
#else
inline constexpr bool host_texts_in_cp437 = false;
#endif

// Longest host path the layer builds, terminator included.
inline constexpr std::size_t host_path_size = 4096;
// Longest entry name (one path component), terminator included.
inline constexpr std::size_t host_name_size = 256;
// "Www Mmm dd hh:mm:ss yyyy" and its terminator.
inline constexpr std::size_t local_time_size = 25;
// "yyyy-mm-ddThh:mm:ss+hh:mm" (ISO 8601, local time and its offset from
// UTC) and its terminator.
inline constexpr std::size_t iso_time_size = 26;

// Why a host call failed, for a log line: a kind every host can tell, and the
// host's own code (errno on POSIX, GetLastError on Windows; 0 when none).
struct [[nodiscard]] HostError {
  enum Kind : std::uint8_t {
    none,            // it did not fail
    missing,         // no such entry (or a directory on the way is missing)
    not_a_file,      // the entry is a directory, device, FIFO, socket ...
    denied,          // the host refuses the access (permissions, policy)
    not_executable,  // a file that may not be executed
    refused,         // the host refused to start it (bad format, no loader ...)
    too_long,        // a path or name beyond the host's capacities
    untrusted,       // another account could change the program or a directory on its way
                     // (error_text names the component and the remedy)
    not_quotable,    // a batch file's path or word holds '"', '%' or '!'
    other,           // anything else; see code
  };
  Kind kind = none;
  int code = 0;
  bool failed() const { return kind != none; }
};

// A host result the caller goes on without, on purpose: the call says why.
// Results are [[nodiscard]]; this is the one way to drop one.
inline void go_on_without(const HostError&) {}

// A host directory, absolute, in the host's own spelling ("/srv/bbs",
// "C:\BBS"). Made by the host; the run only hands it back.
struct HostDirectory {
  char path[host_path_size] = {};
  // Named by a host path given by an option or a variable (host_directory),
  // not found through a drive; the places in it are such paths too.
  bool given_host_path = false;
};

// The resolved place of a file: the host directory it lies in and the name of
// its entry there, as the host found it case-blind (or as given, for a file
// still to be created). Made by the host; the run only hands it back, and
// may show path in a log line or pass it as a program's argv[0].
struct Place {
  char path[host_path_size] = {};  // the whole host path: directory, separator, name
  std::size_t name_at = 0;         // where the entry's name begins in path
  // A host path given by an option or a variable (host_file_place, or an
  // entry of a host_directory), not found through a drive: links on its
  // way are trusted by their owner alone, never by where they lead.
  bool given_host_path = false;
  std::string_view directory() const { return std::string_view(path, name_at); }
  std::string_view name() const { return std::string_view(path + name_at); }
};

// What the kind of an entry must be for find_entry.
enum class EntryKind : std::uint8_t { any, file, directory };

// An open file, or no_file and why not.
struct [[nodiscard]] Opened {
  FileHandle file = no_file;
  HostError error;
};

// How a started program ended. not_started: the host could not start it
// (error tells why: refused by the kernel, missing, denied ...).
struct Ended {
  enum How : std::uint8_t { not_started, exited, signalled };
  How how = not_started;
  int value = 0;  // the exit status, or the number of the signal that ended it
  HostError error;
};

// How long a log line waits for the log's lock, which another writer holds
// for its own line: a moment (a tenth of a second at most), or not at all
// (a line from the serial relay's loop).
enum class LogWait : std::uint8_t { briefly, never };

struct SerialBridge;  // serial_bridge.hpp

// A task run beside the run's own work (Host::start_task), and the number
// of tasks that can run at once.
using TaskFunction = void (*)(void* context);
inline constexpr int task_slots = 2;

// A program to start and wait for.
struct StartRequest {
  const char* const* argv = nullptr;         // null-terminated; argv[0] the program
  const HostDirectory* directory = nullptr;  // its working directory
  // The command tail as built, for a program started directly; empty when
  // argv alone is the command (a runner, whose words come from its template).
  std::string_view tail;
  FileHandle output = no_file;  // its standard output and error
  // Files held by hold_program until the start: the host closes them as
  // soon as the program has started, or has failed to.
  FileHandle held[2] = {no_file, no_file};
  // The serial bridge opened for this start, or null: the program then gets
  // no standard input of this process's (the null device) and output (or
  // the null device when none is given), and the host relays the caller's
  // streams to the bridge's connection while it runs (bridge->relay).
  SerialBridge* bridge = nullptr;
  // A handle that this process was given (a DOOR32.SYS socket, in decimal)
  // and that the program inherits: Windows makes it inheritable first; a
  // POSIX descriptor is inherited as it stands. "" for none.
  std::string_view socket;
  // Called once the program runs, before the wait (not when it could not
  // be started), with started_context.
  void (*started)(void* context) = nullptr;
  void* started_context = nullptr;
};

class Host {
 public:
  virtual ~Host() = default;

  // Drives and lookup. Drive numbers are 1 = A: to 26 = Z:. The drive and
  // current-directory model is the one of DOS: every drive keeps its own
  // current directory, and a relative DOS path resolves against it.

  // The current drive; 0 when the run is on no drive (its start directory is
  // outside every mapped drive).
  virtual int current_drive() = 0;
  // Selecting an unmapped drive changes nothing and reports nothing.
  virtual void select_drive(int drive) = 0;
  // "X:\DIR\SUB" (or "X:\" at a root) into out; false when it cannot be read
  // or does not fit in size bytes with its terminator.
  virtual bool current_directory(char* out, std::size_t size) = 0;
  // DOS change directory; false (and nothing changed) on failure.
  virtual bool change_directory(const char* dos_path) = 0;
  // Why change_directory(dos_path) fails, for a log line: the first host
  // directory on its way that is missing, is no directory or cannot be
  // entered (the part found so far, then the component as given) into tried
  // (size bytes with its terminator), and the system's reason. An unmapped
  // drive leaves tried empty. Changes nothing.
  virtual HostError explain_directory(const char* dos_path, char* tried, std::size_t size) = 0;
  // The problem with the drive map, as one line without its line end, or
  // nullptr when the map is sound.
  virtual const char* drive_map_problem() = 0;
  // The host directory a DOS directory text names, resolved as
  // change_directory resolves it but changing nothing. "" names the current
  // drive's current directory (before any drive holds the run: the host
  // directory the run started in). False when it names no directory.
  virtual bool find_directory(const char* dos_directory, HostDirectory& out) = 0;
  // The entry of dir named exactly name, else the first one in byte order
  // whose name equals it ignoring ASCII case, of the given kind (a file: a
  // regular file, links followed). False when there is none; "", "." and ".."
  // and names holding a separator name no entry.
  virtual bool find_entry(const HostDirectory& dir, const char* name, EntryKind kind,
                          Place& out) = 0;
  // HostError::none when name, one component exactly as a DOS path gives
  // it (before any cut to a DOS name), can name a file on this host; else
  // why not, with the host's code (Windows: a stream or drive ':', a final
  // dot or blank, a character its names never hold). Changes nothing.
  virtual HostError check_name(std::string_view name) = 0;
  // The place of name in dir exactly as given, found or not (for creating a
  // file that find_entry did not find). False for the names find_entry
  // never finds and for a path beyond the host's capacities.
  virtual bool place_as_given(const HostDirectory& dir, const char* name, Place& out) = 0;
  // Makes dir the working directory with no drive current, as at a start
  // outside every mapped drive (current_drive() then answers 0 and bare
  // names are found in dir); every drive keeps its own current directory.
  // False, and nothing changed, when dir cannot be entered.
  virtual bool return_to(const HostDirectory& dir) = 0;

  // Host paths given by the sysop (an option's value, a setting), never a
  // DOS path. A relative one is taken from the host's working directory;
  // the run resolves them before it enters any drive, so from the directory
  // it started in.

  // The directory host_path names, absolute, with its symbolic links (or
  // the host's equivalents) resolved; false when it names no directory or
  // cannot be resolved.
  virtual bool host_directory(const char* host_path, HostDirectory& out) = 0;
  // The place of the file host_path names: its directory part (the current
  // one when it has none) resolved as host_directory does, its last
  // component exactly as given, whether that entry exists or not. False
  // when the directory part names no directory, when the last component is
  // empty (the path ends in a separator), "." or "..", or beyond the host's
  // capacities. Opening the place follows the rules of the open calls.
  virtual bool host_file_place(const char* host_path, Place& out) = 0;

  // Files, at places the host resolved.

  // For reading; a missing entry or a directory does not open.
  virtual Opened open_read(const Place& place) = 0;
  // Bytes read, 0 at the end, -1 on an error.
  virtual long read(FileHandle file, char* buf, std::size_t size) = 0;
  // Up to size bytes of a file open for reading, from offset on, without
  // moving where read goes on: bytes read, 0 at or past the end, -1 on an
  // error.
  virtual long read_at(FileHandle file, std::uint64_t offset, char* buf, std::size_t size) = 0;
  // For appending; a missing file is created.
  virtual Opened open_append(const Place& place) = 0;
  // For appending a log: as open_append, but a missing file is created
  // readable by all and writable by its owner only (POSIX: mode 0644 less
  // the umask), and only a regular file opens (not_a_file otherwise); the
  // open itself never waits (a FIFO without a reader does not block it).
  virtual Opened open_log(const Place& place) = 0;
  // A new file beside place that will take its place on commit.
  virtual Opened open_replacement(const Place& place) = 0;
  // Writes all bytes: HostError::none, or why not, with the system's code
  // (no room, a file-size limit, an input/output error ...).
  virtual HostError write(FileHandle file, const char* buf, std::size_t size) = 0;
  // One line appended to a log opened by open_log, in one write: a line end
  // goes first when the file does not end in one (another writer's line cut
  // short), and a short write is never completed, so that no other writer's
  // line is ever glued into it. Under the log's lock where the host has
  // one, waited for as wait says, then written without it. none, or why
  // not (a short write: other, code 0).
  virtual HostError append_line(FileHandle log, const char* line, std::size_t size,
                                LogWait wait) = 0;
  // Starts writing a finished replacement's data to the disk without
  // waiting for it (Linux: sync_file_range SYNC_FILE_RANGE_WRITE); nothing
  // where the host has no such call. What is written after it is not
  // included.
  virtual void start_writeback(FileHandle file) = 0;
  // Waits until the data of an open replacement or append is on the disk
  // (POSIX fdatasync, Windows FlushFileBuffers); why not when it cannot be
  // told that it is.
  virtual HostError sync_file(FileHandle file) = 0;
  // Closes the replacement and puts it in the place of its file in one
  // step; false (the old file kept, the new one removed) on any error.
  // Only a replacement synced with sync_file before is sure to be on the
  // disk whole under its name after a power cut, once the directory is
  // synced too (sync_directory).
  virtual bool commit_replacement(FileHandle file) = 0;
  // Waits until the entries of the directory that holds place (the names a
  // commit changed there; through a link, the directory the file lies in)
  // are on the disk: POSIX fsync of the directory, once until the next
  // commit into it; nothing on a host whose commit writes through (Windows).
  // Why not when it cannot be told that they are.
  virtual HostError sync_directory(const Place& place) = 0;
  // Why the last commit_replacement that answered false failed, with the
  // host's code where it told one (a write's failure is its own answer).
  virtual HostError last_failure() = 0;
  // Closes and removes a replacement that will not be committed.
  virtual void discard_replacement(FileHandle file) = 0;
  // Closes a file; closing a replacement discards it.
  virtual void close(FileHandle file) = 0;
  // Closes every file still open, discarding the replacements: the last
  // call of a run, before the process ends.
  virtual void close_all() = 0;
  // Last modification of the file at place, in whole seconds.
  virtual bool modified_time(const Place& place, Seconds* out) = 0;
  // HostError::none when open_append (or open_log) would open the file at
  // place, changing nothing: an existing regular file this process may
  // write, reached under the link rule, or a missing one in a directory it
  // may write; else why not.
  virtual HostError may_append(const Place& place) = 0;
  // HostError::none when open_replacement would accept the file at place
  // as the one it replaces (missing, or a regular file reached under the
  // link rule that this process may replace); else why not. Changes nothing.
  virtual HostError may_replace(const Place& place) = 0;
  // HostError::none when this process may create, replace and remove files
  // in dir (POSIX: write and search permission for the effective user);
  // else why not (missing, not_a_file, denied; untrusted when dir is
  // reached through a link that the opens do not follow). Changes nothing.
  virtual HostError may_write_directory(const HostDirectory& dir) = 0;

  // Processes.

  // HostError::none when the file at place may be executed; else why not
  // (missing, not_a_file, not_executable, denied).
  virtual HostError may_execute(const Place& program) = 0;
  // HostError::none when the program at place may be trusted: no account
  // but the running one and root (POSIX: nor another member of a group it
  // is in, when not running as root) can change the file or put another in
  // its place (untrusted names the component and the remedy; missing and
  // not_a_file as may_execute). A host without such a test answers none.
  // may_execute includes it.
  virtual HostError trusted_program(const Place& program) {
    (void)program;
    return {};
  }
  // HostError::none when the directory that the environment variable
  // names, and every directory from the host's root down to it, pass
  // trusted_program's rule, and so do its subdirectory sub and every file in
  // that when it is there: what a program reads from there is as much the
  // program as its own file. untrusted naming the component and the remedy
  // otherwise (the variable too, when it is unset or names no absolute
  // directory). A host without such a test answers none.
  virtual HostError trusted_setting_directory(const char* variable, const char* sub) {
    (void)variable;
    (void)sub;
    return {};
  }
  // Whether socket (a DOOR32.SYS line 2, a handle in decimal) names a
  // socket that this process holds, for a runner's {socket}: none, or why
  // not (Windows: getsockopt SO_TYPE fails on it). A host that hands a
  // runner no such handle answers none.
  virtual HostError check_socket(std::string_view socket) {
    (void)socket;
    return {};
  }
  // The characters of a runner's {tail} (after mask_runner_tail) that this
  // host's way of handing a runner its words would change, made '_' in
  // place, for a runner that is not a batch file. None on a host that hands
  // the words as they stand (POSIX). Windows: '"' (the runner's C runtime
  // would end a word there), and each character that the system's ANSI
  // code page does not carry back unchanged or carries as a '\' or '"'
  // byte (an ANSI runner gets its command line in that code page); those
  // are counted in the answer, with the code page.
  struct TailFit {
    std::size_t changed = 0;  // characters of the second kind made '_'
    unsigned code_page = 0;
  };
  virtual TailFit fit_runner_tail(char* tail) {
    (void)tail;
    return {};
  }
  // may_execute's answer; when that is none, refused when the file's first
  // bytes are not those of a program this host starts (POSIX: an ELF header
  // "\x7f" "ELF" or "#!"; Windows: "MZ"). Reads, starts nothing.
  virtual HostError may_start(const Place& program) = 0;
  // Starts request.argv[0] (a host path, never searched for, never given to
  // a shell) in request.directory, with this process's environment and
  // standard input, and waits until it has ended. A host whose programs take
  // the argument vector (POSIX) passes argv; one whose programs parse their
  // own command line (Windows) passes the program's quoted path and then
  // request.tail exactly as it stands, or, when the tail is empty, the words
  // of argv quoted as such a program splits them. Standard output and error are this
  // process's, or request.output (a file opened for appending) when given.
  // A batch file (is_batch_file) is started through the command
  // interpreter, which parses its command line: the tail passed is the
  // tail with every byte the interpreter acts on made '_' (the run passes
  // it so already), and a path or word holding '"', '%' or '!' does not
  // start (not_quotable).
  virtual Ended start_and_wait(const StartRequest& request) = 0;
  // Work done beside the run's own: task(context) on a thread of its own in
  // slot (0 to task_slots - 1), answering at once; on a host that cannot
  // start one (and by default), task runs to its end before start_task
  // answers. A task may only read_at, write and drop_cached files the run
  // opened before it started, each written by one side alone; every other
  // call of the host stays the run's. A slot holds one task until wait_task.
  virtual void start_task(int slot, TaskFunction task, void* context) {
    (void)slot;
    task(context);
  }
  // Waits for the end of the task in slot (at once when none runs there).
  virtual void wait_task(int slot) { (void)slot; }
  // Lets the system give up what it keeps in memory of a file open for
  // reading (POSIX_FADV_DONTNEED), so that replacing the file later has
  // little to free; nothing where the host cannot tell it.
  virtual void drop_cached(FileHandle file) { (void)file; }
  // Whether drop_cached does anything here: where it does not, a file is
  // not held open for it (a host may not replace a file held open).
  virtual bool drops_cached() { return false; }
  // Whether the host starts the file at program through its command
  // interpreter, which reads the command line before the program does
  // (Windows: a .bat or .cmd file, through cmd.exe); false on a host that
  // starts every program directly (POSIX).
  virtual bool is_batch_file(const Place& program) = 0;
  // Holds the file at program, from its check until it has started, so that
  // it can be neither written nor removed nor renamed in between, on a host
  // whose permissions do not rule that out (Windows: open without write or
  // delete sharing; fails while another process has it open for writing).
  // No file and no error on a host that needs no hold (POSIX, where the
  // program's whole path is trusted). Handed to start_and_wait in
  // StartRequest::held, which closes it; otherwise closed with close.
  virtual Opened hold_program(const Place& program) = 0;
  // The serial bridge for the next start (serial_bridge.hpp): listens on a
  // loopback port the system chooses and writes the emulator's
  // configuration naming it where no other account can change it (POSIX: a
  // sealed memory file the runner inherits, named by out.config_path);
  // out.open when it did, else why not.
  virtual HostError open_serial_bridge(SerialBridge& out) = 0;
  // Stops listening and lets the configuration go.
  virtual void close_serial_bridge(SerialBridge& bridge) = 0;
  // Whether a loopback port can be listened on and the configuration made;
  // writes no file.
  virtual HostError check_serial_bridge() = 0;
  // Why this host has no serial bridge at all, as a sentence part, or
  // nullptr when it has one.
  virtual const char* serial_bridge_absent() { return nullptr; }
  // Where the bridge's configuration is kept, for --check.
  virtual const char* serial_bridge_configuration_kind() {
    return "a sealed memory file the runner inherits";
  }
  // The program a command's first word names, found as the host's own
  // command search finds it but without a shell: a word holding a separator
  // is an absolute host path, taken as it is whether it exists or not (false
  // when it is relative); a bare name is looked for in the directories of
  // the PATH environment variable in their order, and the first regular file
  // of that name there that may be executed is the one. A POSIX host takes
  // the ':'-separated entries that are absolute paths and skips empty and
  // relative ones (they would name the game's directory); a Windows host
  // takes its ';'-separated list, each entry with the name as given and then
  // with each PATHEXT extension. False when nothing is found or PATH is
  // unset.
  virtual bool find_command(const char* word, Place& out) = 0;
  // The value of this process's environment variable name, in the host's
  // bytes, or nullptr when it is unset. Valid until the next call.
  virtual const char* environment(const char* name) = 0;

  // Clock and console.

  // Whole seconds of the calendar clock.
  virtual Seconds now() = 0;
  // when as "Www Mmm dd hh:mm:ss yyyy" in local time, in English.
  virtual void local_time_text(Seconds when, char (&out)[local_time_size]) = 0;
  // The same instant as "yyyy-mm-ddThh:mm:ss+hh:mm": local time and its
  // offset from UTC then.
  virtual void local_time_iso(Seconds when, char (&out)[iso_time_size]) = 0;
  // Standard output; errors are dropped.
  virtual void write_console(const char* text, std::size_t size) = 0;
  // Waits at most milliseconds in all before the process exits: first until
  // what was written to standard output has been taken (where the host can
  // tell: a terminal's or a socket's output queue, a pipe's unread bytes),
  // then for the rest of the time. It ends early only when the reader has
  // gone (a hang-up, a closed pipe; on POSIX SIGHUP too, which then does not
  // end the process).
  virtual void linger(unsigned milliseconds) = 0;

  // The process and its rights, for the log and the set-up report.

  // This process's id (POSIX getpid, Windows GetCurrentProcessId).
  virtual long process_id() = 0;
  // Whether the process runs with the rights of the system's administrator
  // (POSIX: effective user id 0; Windows: an elevated token).
  virtual bool privileged() = 0;
  // Whether no drive map was given, so that the host's default map holds
  // (POSIX: the whole host tree as drive C:).
  virtual bool default_drive_map() = 0;
  // The set-up report's warning, without its "WARNING: ", for a privileged
  // process under the default map, in the host's own words.
  virtual const char* privileged_default_map_warning() = 0;
  // The rules of the POSIX host that this host does not apply (owners, mode
  // bits and POSIX access ACLs, a script's "#!" interpreter, PATH entries
  // through /proc, pseudo file systems, HOME for -userconf), as a sentence
  // part for the set-up report, or nullptr when it applies them.
  virtual const char* posix_rules_absent() { return nullptr; }
  // The warning, without its "WARNING: ", that a runner started with argv
  // (count words, argv[0] its program) runs with the administrator's rights
  // and how to start it as another account; nullptr when it does not, or
  // where the host has no such warning (Windows).
  virtual const char* privileged_runner_warning(const char* const* argv, std::size_t count) = 0;
  // Whether error says that a program (or a directory on its way) is
  // untrusted only because another account owns it while this process runs
  // as the administrator, so that the door's own account (owner, group
  // given) may trust it; false where the host cannot tell.
  virtual bool owned_by_another_account(const HostError& /*error*/, unsigned long& /*owner*/,
                                        unsigned long& /*group*/) {
    return false;
  }
  // The system's own text for error (POSIX strerror of its code, Windows
  // FormatMessage), without a line end, into out (size bytes, terminator
  // included, cut to fit); a text naming the kind when the code is 0.
  virtual void error_text(const HostError& error, char* out, std::size_t size) = 0;
};

// Room for the text of an error as the log and the set-up report give it
// (a trust walk's reason names a path).
inline constexpr std::size_t error_text_size = 512;

}  // namespace zentu
