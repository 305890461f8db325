// The relay's loop, the check of a connection's owner, the end of the runner
// after a hang-up, and the raw console.
#include "platform/win32/serial_relay.hpp"

#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cstring>

#include "platform/cr_nul_filter.hpp"
#include "platform/refusal_pacing.hpp"
#include "platform/relay_pending.hpp"
#include "platform/win32/console_events.hpp"

namespace zentu {
namespace {

// Connections taken from the listener before their owners are looked up.
constexpr int batch_size = 16;
// The TCP table of one snapshot; a larger table is read as unreadable.
constexpr std::size_t tcp_table_size = 1 << 18;
alignas(8) unsigned char tcp_table[tcp_table_size];
// Under wine: the handle values of a job's process looked at for the socket.
constexpr ULONG_PTR wine_handle_limit = 4 * 4096;
constexpr std::size_t job_processes_kept = 64;

bool under_wine() {
  static const bool wine = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

// The caller's standard input read by a thread of its own, blocked in
// ReadFile: one buffer, handed to the relay whole. Made once for the
// process: the thread may stay blocked in its read after the relay.
struct InputReader {
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE ready = nullptr;  // auto-reset: bytes, or the end, are there
  HANDLE space = nullptr;  // auto-reset: the buffer has been taken
  char bytes[relay_buffer_size];
  std::atomic<std::size_t> size{0};
  std::atomic<bool> ended{false};
  std::atomic<bool> failed{false};
};
InputReader reader;

DWORD WINAPI read_input(void*) {
  for (;;) {
    DWORD got = 0;
    const BOOL ok = ReadFile(reader.in, reader.bytes, sizeof reader.bytes, &got, nullptr);
    if (!ok || got == 0) {
      const DWORD e = ok ? ERROR_SUCCESS : GetLastError();
      reader.failed.store(!ok && e != ERROR_BROKEN_PIPE && e != ERROR_HANDLE_EOF);
      reader.ended.store(true, std::memory_order_release);
      SetEvent(reader.ready);
      return 0;
    }
    reader.size.store(got, std::memory_order_release);
    SetEvent(reader.ready);
    WaitForSingleObject(reader.space, INFINITE);
  }
}

// The caller's standard output written by a thread of its own, blocked in
// WriteFile, one buffer at a time; made once for the process as the reader.
struct OutputWriter {
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE have = nullptr;  // auto-reset: a buffer to write
  HANDLE done = nullptr;  // auto-reset: it is written, or failed
  char bytes[relay_buffer_size];
  std::atomic<std::size_t> size{0};
  std::atomic<std::size_t> written{0};
  std::atomic<bool> failed{false};
};
OutputWriter writer;

DWORD WINAPI write_output(void*) {
  for (;;) {
    WaitForSingleObject(writer.have, INFINITE);
    const std::size_t size = writer.size.load(std::memory_order_acquire);
    std::size_t written = 0;
    bool failed = false;
    while (written < size) {
      DWORD done = 0;
      if (!WriteFile(writer.out, writer.bytes + written, static_cast<DWORD>(size - written), &done,
                     nullptr) ||
          done == 0) {
        failed = true;
        break;
      }
      written += done;
    }
    writer.written.store(written);
    writer.failed.store(failed);
    SetEvent(writer.done);
  }
}

bool start_writer(HANDLE out) {
  static bool started = false;
  if (started) return writer.out == out;
  writer.out = out;
  writer.have = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  writer.done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (writer.have == nullptr || writer.done == nullptr) return false;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, write_output, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  started = true;
  return true;
}

// The reader started on in, once; false when it cannot be.
bool start_reader(HANDLE in) {
  static bool started = false;
  if (started) return reader.in == in;
  reader.in = in;
  reader.ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  reader.space = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (reader.ready == nullptr || reader.space == nullptr) return false;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, read_input, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  started = true;
  return true;
}

bool would_block(int e) { return e == WSAEWOULDBLOCK || e == WSAEINTR || e == WSAEINPROGRESS; }

std::uint16_t port_of(const sockaddr_in& a) { return ntohs(a.sin_port); }

// Under wine: the ports of the loopback sockets that the job's processes
// hold, looked up once per batch of connections and only when one needs it.
struct JobPorts {
  static constexpr std::size_t kept = 64;
  std::uint16_t ports[kept] = {};
  std::size_t count = 0;
  bool looked = false;

  bool holds(HANDLE job, std::uint16_t port) {
    if (!looked) look(job);
    for (std::size_t i = 0; i < count; ++i)
      if (ports[i] == port) return true;
    return false;
  }

 private:
  void look(HANDLE job) {
    looked = true;
    struct {
      JOBOBJECT_BASIC_PROCESS_ID_LIST list;
      ULONG_PTR more[job_processes_kept];
    } ids = {};
    ids.list.NumberOfAssignedProcesses = job_processes_kept;
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr))
      return;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList && i < job_processes_kept; ++i) {
      HANDLE process =
          OpenProcess(PROCESS_DUP_HANDLE, FALSE, static_cast<DWORD>(ids.list.ProcessIdList[i]));
      if (process == nullptr) continue;
      for (ULONG_PTR value = 4; value < wine_handle_limit && count < kept; value += 4) {
        HANDLE copy = nullptr;
        if (!DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy,
                             0, FALSE, DUPLICATE_SAME_ACCESS))
          continue;
        sockaddr_in at{};
        int size = sizeof at;
        if (getsockname(reinterpret_cast<SOCKET>(copy), reinterpret_cast<sockaddr*>(&at), &size) ==
                0 &&
            at.sin_family == AF_INET && at.sin_addr.s_addr == htonl(INADDR_LOOPBACK))
          ports[count++] = port_of(at);
        CloseHandle(copy);
      }
      CloseHandle(process);
    }
  }
};

class Relay {
 public:
  Relay(const Win32RelayEnds& ends, RelayReport& report)
      : ends_(ends), report_(report), listener_(ends.listener) {}
  ~Relay() {
    close_socket(listener_);
    close_socket(connection_);
    if (listener_event_ != nullptr) CloseHandle(listener_event_);
    if (connection_event_ != nullptr) CloseHandle(connection_event_);
    if (caller_event_ != nullptr) {
      WSAEventSelect(ends_.caller_socket, nullptr, 0);
      u_long blocking = 0;
      ioctlsocket(ends_.caller_socket, static_cast<long>(FIONBIO), &blocking);
      CloseHandle(caller_event_);
    }
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  void run();

 private:
  static void close_socket(SOCKET& s) {
    if (s != INVALID_SOCKET) closesocket(s);
    s = INVALID_SOCKET;
  }
  bool set_up();
  void accept_batch();
  void judge(SOCKET s, std::uint16_t peer_port, const MIB_TCPTABLE_OWNER_PID* table, DWORD got,
             JobPorts& job_ports);
  void refuse(std::uint16_t port, PeerRefusal why, DWORD pid = 0, int code = 0);
  void tell_refusals(bool force);
  DWORD refusal_timeout() const;
  void told_end();
  void move_game();
  void move_caller();
  void write_caller_handle();
  void drain_game();
  void hang_up(RelayEnd why) {
    if (hang_up_) return;
    hang_up_ = true;
    report_.end = why;
  }
  bool runner_ended() const { return WaitForSingleObject(ends_.runner, 0) == WAIT_OBJECT_0; }
  RunnerStop end_runner();

  const Win32RelayEnds& ends_;
  RelayReport& report_;
  SOCKET listener_;
  SOCKET connection_ = INVALID_SOCKET;
  HANDLE listener_event_ = nullptr;
  HANDLE connection_event_ = nullptr;
  HANDLE caller_event_ = nullptr;
  std::uint16_t bridge_port_ = 0;
  bool hang_up_ = false;
  bool input_over_ = false;
  bool caller_by_file_ = false;  // wine: the caller's socket through WriteFile
  bool writer_busy_ = false;     // the writer has a buffer of the caller's
  Pending to_game_;
  Pending to_caller_;
  CrNulFilter cr_nul_;
  RefusalPacing pacing_;
};

bool Relay::set_up() {
  sockaddr_in at{};
  int size = sizeof at;
  if (getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0) return false;
  bridge_port_ = port_of(at);
  listener_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (listener_event_ == nullptr || WSAEventSelect(listener_, listener_event_, FD_ACCEPT) != 0)
    return false;
  if (ends_.caller_socket != INVALID_SOCKET) {
    report_.caller_socket = true;
    caller_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return caller_event_ != nullptr &&
           WSAEventSelect(ends_.caller_socket, caller_event_, FD_READ | FD_WRITE | FD_CLOSE) == 0;
  }
  return start_reader(ends_.caller_in) && start_writer(ends_.caller_out);
}

void Relay::refuse(std::uint16_t port, PeerRefusal why, DWORD pid, int code) {
  ++report_.refused;
  if (ends_.watch != nullptr && pacing_.tell(static_cast<long long>(GetTickCount64())))
    ends_.watch->refused({port, why, pid, code});
}

void Relay::tell_refusals(bool force) {
  if (ends_.watch == nullptr) return;
  const std::size_t count = pacing_.due(static_cast<long long>(GetTickCount64()), force);
  if (count > 0) ends_.watch->more_refused(count);
}

DWORD Relay::refusal_timeout() const {
  const long long wait = pacing_.wait_ms(static_cast<long long>(GetTickCount64()));
  return wait < 0 ? INFINITE : static_cast<DWORD>(wait);
}

void Relay::told_end() {
  tell_refusals(true);
  if (ends_.watch != nullptr) ends_.watch->ended(report_);
}

// Reset rather than closed in turn: the least work for a refusal, and
// nothing of it lingers.
void reset(SOCKET s) {
  const linger at_once = {1, 0};
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&at_once), sizeof at_once);
  closesocket(s);
}

// Whose the connection s from 127.0.0.1:peer_port is, by the snapshot.
void Relay::judge(SOCKET s, std::uint16_t peer_port, const MIB_TCPTABLE_OWNER_PID* table, DWORD got,
                  JobPorts& job_ports) {
  if (table == nullptr) {
    refuse(peer_port, PeerRefusal::tcp_table_unreadable, 0, static_cast<int>(got));
    reset(s);
    return;
  }
  const MIB_TCPROW_OWNER_PID* entry = nullptr;
  for (DWORD k = 0; k < table->dwNumEntries && entry == nullptr; ++k) {
    const MIB_TCPROW_OWNER_PID& e = table->table[k];
    if (ntohs(static_cast<u_short>(e.dwLocalPort)) == peer_port &&
        ntohs(static_cast<u_short>(e.dwRemotePort)) == bridge_port_ &&
        e.dwLocalAddr == htonl(INADDR_LOOPBACK))
      entry = &e;
  }
  PeerRefusal why = PeerRefusal::none;
  const DWORD pid = entry != nullptr ? entry->dwOwningPid : 0;
  if (entry == nullptr) {
    why = PeerRefusal::tcp_table_missing;
  } else if (pid == 0) {
    why = PeerRefusal::no_owner;
    // Wine names no owner in its table: a process of the job holding the
    // connection's end is asked for instead.
    if (under_wine() && ends_.job != nullptr)
      why =
          job_ports.holds(ends_.job, peer_port) ? PeerRefusal::none : PeerRefusal::not_held_in_job;
  } else if (ends_.job == nullptr) {
    why = pid == GetProcessId(ends_.runner) ? PeerRefusal::none : PeerRefusal::not_in_job;
  } else {
    // Wine's IsProcessInJob asks for PROCESS_QUERY_INFORMATION; a
    // protected process grants only the limited right.
    HANDLE owner = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (owner == nullptr) owner = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    BOOL in = FALSE;
    if (owner == nullptr)
      why = PeerRefusal::owner_unseen;
    else if (!IsProcessInJob(owner, ends_.job, &in) || !in)
      why = PeerRefusal::not_in_job;
    if (owner != nullptr) CloseHandle(owner);
  }
  if (why == PeerRefusal::none && connection_ != INVALID_SOCKET) why = PeerRefusal::second;
  if (why != PeerRefusal::none) {
    refuse(peer_port, why, pid);
    reset(s);
    return;
  }
  report_.accepted = true;
  report_.accepted_port = peer_port;
  connection_ = s;
  connection_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (connection_event_ == nullptr ||
      WSAEventSelect(connection_, connection_event_, FD_READ | FD_WRITE | FD_CLOSE) != 0)
    close_socket(connection_);
  tell_refusals(true);
  if (ends_.watch != nullptr) ends_.watch->accepted(peer_port);
  if (ends_.accepted != nullptr) ends_.accepted(ends_.accepted_context);
}

void Relay::accept_batch() {
  WSANETWORKEVENTS seen;
  WSAEnumNetworkEvents(listener_, listener_event_, &seen);
  for (;;) {
    SOCKET taken[batch_size];
    std::uint16_t ports[batch_size];
    int n = 0;
    bool more = true;
    while (n < batch_size) {
      sockaddr_in peer{};
      int size = sizeof peer;
      const SOCKET s = accept(listener_, reinterpret_cast<sockaddr*>(&peer), &size);
      if (s == INVALID_SOCKET) {
        more = false;
        break;
      }
      // An accepted socket takes the listener's event selection: dropped.
      WSAEventSelect(s, nullptr, 0);
      if (peer.sin_family != AF_INET || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
        refuse(port_of(peer), PeerRefusal::not_loopback);
        reset(s);
        continue;
      }
      taken[n] = s;
      ports[n++] = port_of(peer);
    }
    if (n > 0) {
      DWORD size = sizeof tcp_table;
      const DWORD got =
          GetExtendedTcpTable(tcp_table, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
      const auto* table =
          got == NO_ERROR ? reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(tcp_table) : nullptr;
      JobPorts job_ports;
      for (int i = 0; i < n; ++i) judge(taken[i], ports[i], table, got, job_ports);
    }
    if (!more) return;
  }
}

// Between the caller's buffer and the game's connection, as far as each goes
// without waiting.
void Relay::move_game() {
  if (connection_ == INVALID_SOCKET) return;
  WSANETWORKEVENTS seen;
  WSAEnumNetworkEvents(connection_, connection_event_, &seen);
  while (!to_game_.empty()) {
    const int n = send(connection_, to_game_.bytes + to_game_.from,
                       static_cast<int>(to_game_.to - to_game_.from), 0);
    if (n > 0) {
      to_game_.taken(static_cast<std::size_t>(n));
      report_.to_game += static_cast<std::uint64_t>(n);
      continue;
    }
    if (!would_block(WSAGetLastError())) close_socket(connection_);
    break;
  }
  while (connection_ != INVALID_SOCKET && !to_caller_.full()) {
    const int n = recv(connection_, to_caller_.bytes + to_caller_.to,
                       static_cast<int>(sizeof to_caller_.bytes - to_caller_.to), 0);
    if (n > 0) {
      to_caller_.to += static_cast<std::size_t>(n);
      continue;
    }
    // The game's side is gone; the runner's end is awaited.
    if (n == 0 || !would_block(WSAGetLastError())) close_socket(connection_);
    break;
  }
}

// Hands what is pending for the caller's standard output to the writer
// once it has written the last, and counts what it wrote.
void Relay::write_caller_handle() {
  if (writer_busy_ && WaitForSingleObject(writer.done, 0) == WAIT_OBJECT_0) {
    writer_busy_ = false;
    report_.to_caller += writer.written.load();
    if (writer.failed.load()) hang_up(RelayEnd::write_failed);
  }
  if (writer_busy_ || to_caller_.empty() || hang_up_) return;
  const std::size_t n = to_caller_.to - to_caller_.from;
  std::memcpy(writer.bytes, to_caller_.bytes + to_caller_.from, n);
  to_caller_.taken(n);
  writer.size.store(n, std::memory_order_release);
  writer_busy_ = true;
  SetEvent(writer.have);
}

void Relay::move_caller() {
  if (ends_.caller_socket == INVALID_SOCKET) {
    if (!input_over_ && to_game_.empty() && WaitForSingleObject(reader.ready, 0) == WAIT_OBJECT_0) {
      const std::size_t got = reader.size.exchange(0, std::memory_order_acquire);
      if (got > 0) {
        std::memcpy(to_game_.bytes, reader.bytes, got);
        to_game_.to = ends_.cr_nul ? cr_nul_.apply(to_game_.bytes, got) : got;
        SetEvent(reader.space);
      } else if (reader.ended.load(std::memory_order_acquire)) {
        input_over_ = true;
        hang_up(reader.failed.load() ? RelayEnd::read_failed : RelayEnd::input_ended);
      }
    }
    write_caller_handle();
    return;
  }
  const SOCKET caller = ends_.caller_socket;
  WSANETWORKEVENTS seen;
  WSAEnumNetworkEvents(caller, caller_event_, &seen);
  while (!input_over_ && !to_game_.full()) {
    char* at = to_game_.bytes + to_game_.to;
    const int room = static_cast<int>(sizeof to_game_.bytes - to_game_.to);
    const int n = recv(caller, at, room, 0);
    if (n > 0) {
      const std::size_t got = static_cast<std::size_t>(n);
      to_game_.to += ends_.cr_nul ? cr_nul_.apply(at, got) : got;
      continue;
    }
    if (n < 0 && would_block(WSAGetLastError())) break;
    input_over_ = true;
    hang_up(n == 0 || WSAGetLastError() == WSAECONNRESET ? RelayEnd::socket_closed
                                                         : RelayEnd::read_failed);
  }
  while (!to_caller_.empty() && !hang_up_) {
    const char* at = to_caller_.bytes + to_caller_.from;
    const int size = static_cast<int>(to_caller_.to - to_caller_.from);
    int n = -1;
    int e = 0;
    if (!caller_by_file_) {
      n = send(caller, at, size, 0);
      e = n < 0 ? WSAGetLastError() : 0;
      // Wine sends on no socket that another process made; WriteFile on
      // its handle reaches it.
      if (n < 0 && e == WSAENOTSOCK) caller_by_file_ = true;
    }
    if (caller_by_file_) {
      DWORD done = 0;
      n = WriteFile(reinterpret_cast<HANDLE>(caller), at, static_cast<DWORD>(size), &done, nullptr)
              ? static_cast<int>(done)
              : -1;
      e = n < 0 ? static_cast<int>(GetLastError()) : 0;
    }
    if (n > 0) {
      to_caller_.taken(static_cast<std::size_t>(n));
      report_.to_caller += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n < 0 && (would_block(e) || e == ERROR_IO_PENDING)) break;
    hang_up(RelayEnd::write_failed);
  }
}

// The runner has ended: what it sent is in the connection already.
// The runner has ended: what it sent is in the connection already, and
// goes to the caller before the relay ends.
void Relay::drain_game() {
  for (int rounds = 0; rounds < 1 << 16 && !hang_up_; ++rounds) {
    move_game();
    move_caller();
    if (to_caller_.empty() && connection_ == INVALID_SOCKET) break;
    if (!to_caller_.empty()) {  // the caller is slow: waited for
      if (caller_event_ != nullptr) {
        WaitForSingleObject(caller_event_, 1000);
      } else if (writer_busy_) {
        WaitForSingleObject(writer.done, INFINITE);
        SetEvent(writer.done);  // taken by the wait: given back for the count
      }
      continue;
    }
    // Nothing more arrives once the connection's data is read.
    if (connection_event_ == nullptr ||
        WaitForSingleObject(connection_event_, 200) != WAIT_OBJECT_0)
      break;
  }
  // The writer's last buffer, written before the run goes on.
  while (writer_busy_ && !hang_up_) {
    WaitForSingleObject(writer.done, INFINITE);
    SetEvent(writer.done);
    write_caller_handle();
  }
}

RunnerStop Relay::end_runner() {
  if (WaitForSingleObject(ends_.runner, ends_.grace_ms) == WAIT_OBJECT_0)
    return RunnerStop::by_itself;
  if (ends_.job != nullptr && TerminateJobObject(ends_.job, 1)) {
    WaitForSingleObject(ends_.runner, INFINITE);
    return RunnerStop::job_ended;
  }
  TerminateProcess(ends_.runner, 1);
  WaitForSingleObject(ends_.runner, INFINITE);
  return RunnerStop::process_ended;
}

void Relay::run() {
  if (!set_up()) {
    report_.end = RelayEnd::read_failed;
    close_socket(listener_);
    hang_up_ = true;
  }
  while (!hang_up_) {
    if (listener_ != INVALID_SOCKET) accept_batch();
    if (connection_ != INVALID_SOCKET) close_socket(listener_);
    move_caller();
    move_game();
    move_caller();
    if (console_closed()) {
      hang_up(RelayEnd::console_closed);
      break;
    }
    if (hang_up_) break;
    if (runner_ended()) {
      report_.end = RelayEnd::runner_ended;
      drain_game();
      told_end();
      return;
    }
    HANDLE waits[5];
    DWORD count = 0;
    if (writer_busy_) waits[count++] = writer.done;
    waits[count++] = ends_.runner;
    if (listener_ != INVALID_SOCKET) waits[count++] = listener_event_;
    if (connection_ != INVALID_SOCKET) waits[count++] = connection_event_;
    if (caller_event_ != nullptr)
      waits[count++] = caller_event_;
    else if (!input_over_ && to_game_.empty())
      waits[count++] = reader.ready;
    const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, refusal_timeout());
    tell_refusals(false);
    if (woke == WAIT_FAILED) break;
    // An auto-reset event taken by the wait is given back for move_caller.
    if (woke >= WAIT_OBJECT_0 && woke < WAIT_OBJECT_0 + count &&
        (waits[woke - WAIT_OBJECT_0] == reader.ready || waits[woke - WAIT_OBJECT_0] == writer.done))
      SetEvent(waits[woke - WAIT_OBJECT_0]);
  }
  close_socket(connection_);
  close_socket(listener_);
  if (report_.end == RelayEnd::console_closed) {
    // The system ends this process soon: the job ends at once, told with
    // the relay's end.
    if (ends_.job == nullptr || !TerminateJobObject(ends_.job, 1))
      TerminateProcess(ends_.runner, 1);
    WaitForSingleObject(ends_.runner, INFINITE);
    report_.runner_stop = ends_.job != nullptr ? RunnerStop::job_ended : RunnerStop::process_ended;
    told_end();
    return;
  }
  told_end();
  report_.runner_stop = end_runner();
  if (ends_.watch != nullptr && report_.runner_stop != RunnerStop::by_itself)
    ends_.watch->runner_stopped(report_.runner_stop);
}

}  // namespace

void relay_serial(const Win32RelayEnds& ends, RelayReport& report) {
  Relay relay(ends, report);
  relay.run();
}

RawConsole::RawConsole(bool wanted) {
  if (!wanted) return;
  in_ = GetStdHandle(STD_INPUT_HANDLE);
  out_ = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleMode(in_, &in_mode_)) return;
  out_console_ = GetConsoleMode(out_, &out_mode_) != 0;
  in_cp_ = GetConsoleCP();
  out_cp_ = GetConsoleOutputCP();
  // No line editing, no echo, Ctrl-C a byte; keys as the VT sequences a
  // terminal sends, where the console has them.
  if (!SetConsoleMode(in_, ENABLE_VIRTUAL_TERMINAL_INPUT) && !SetConsoleMode(in_, 0)) return;
  raw_ = true;
  SetConsoleCP(437);
  SetConsoleOutputCP(437);
  if (out_console_ &&
      !SetConsoleMode(out_, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                DISABLE_NEWLINE_AUTO_RETURN))
    SetConsoleMode(out_, ENABLE_PROCESSED_OUTPUT);
}

void RawConsole::leave() {
  if (!raw_) return;
  SetConsoleMode(in_, in_mode_);
  if (out_console_) SetConsoleMode(out_, out_mode_);
  if (in_cp_ != 0) SetConsoleCP(in_cp_);
  if (out_cp_ != 0) SetConsoleOutputCP(out_cp_);
  raw_ = false;
}

}  // namespace zentu
