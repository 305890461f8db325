#include "platform/posix/serial_relay.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zentu {
namespace {

int listen_here(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(::listen(fd, SOMAXCONN), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  port = ntohs(a.sin_port);
  return fd;
}

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What the runner does with its connection.
enum class Runner {
  echo,             // echoes until 'q', sends "bye" and ends
  stay,             // ends when the connection ends
  deaf,             // never ends by itself; SIGTERM ends it
  stubborn,         // never ends by itself and ignores SIGTERM
  greet_and_go,     // sends "hi" and waits for the end of the connection
  echo_from_child,  // as echo, from a child it starts and waits for
  echo_as_nobody,   // as echo, after it has become uid 65534 (as root only)
};

// The relay's events as it tells them.
struct Recorded final : RelayWatch {
  std::vector<std::string> events;
  void refused(const RelayRefusal& why) override {
    events.push_back("refused " + std::to_string(static_cast<int>(why.why)));
  }
  void more_refused(std::size_t count) override {
    events.push_back("more " + std::to_string(count));
  }
  void accepted(std::uint16_t port) override {
    events.push_back("accepted " + std::to_string(port));
  }
  void ended(const RelayReport&) override { events.push_back("ended"); }
  void runner_stopped(RunnerStop) override { events.push_back("stopped"); }
};

// A runner process that, once a byte comes on gate, connects to port, sends
// "r", and behaves so. Until its first close it holds every descriptor of the
// test: sockets made while it waits at the gate are never its own.
pid_t start_runner(std::uint16_t port, Runner how, int gate) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != gate) ::close(fd);  // it holds none of the test's sockets
  char go = 0;
  if (::read(gate, &go, 1) != 1) ::_exit(10);
  ::close(gate);
  if (how == Runner::stubborn) ::signal(SIGTERM, SIG_IGN);
  if (how == Runner::echo_from_child) {
    const pid_t child = ::fork();
    if (child != 0) {
      int status = 0;
      ::waitpid(child, &status, 0);
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 7);
    }
    how = Runner::echo;
  }
  if (how == Runner::echo_as_nobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(6);
  const int fd = connect_to(port);
  if (fd < 0) ::_exit(9);
  if (::write(fd, "r", 1) != 1) ::_exit(8);  // connected
  char c;
  switch (how) {
    case Runner::echo:
    case Runner::echo_from_child:
    case Runner::echo_as_nobody:
      while (::read(fd, &c, 1) == 1) {
        if (::write(fd, &c, 1) != 1) ::_exit(8);
        if (c == 'q') break;
      }
      if (::write(fd, "bye", 3) != 3) ::_exit(8);
      ::_exit(0);
    case Runner::greet_and_go:
      if (::write(fd, "hi", 2) != 2) ::_exit(8);
      [[fallthrough]];
    case Runner::stay:
      while (::read(fd, &c, 1) == 1) {
      }
      ::_exit(0);
    case Runner::deaf:
    case Runner::stubborn:
      for (;;) ::pause();
  }
  ::_exit(0);
}

// Everything fd gives until its end.
std::string read_all(int fd) {
  std::string out;
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

class SerialRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, caller_), 0);
    ends_.listener = listen_here(port_);
    ends_.caller_in = ends_.caller_out = caller_[1];
    ends_.grace_ms = 100;
  }
  void TearDown() override {
    ::close(caller_[0]);
    ::close(caller_[1]);
  }
  // The relay in a thread of its own, with runner started as how.
  void start(Runner how) {
    hold(how);
    release();
  }
  // The runner started as how, waiting at its gate before it connects.
  void hold(Runner how) {
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    ends_.runner = start_runner(port_, how, gate[0]);
    ::close(gate[0]);
    gate_ = gate[1];
  }
  // The held runner let through, and the relay started.
  void release() {
    ASSERT_EQ(::write(gate_, "g", 1), 1);
    ::close(gate_);
    gate_ = -1;
    relay_ = std::thread([this] { relay_serial(ends_, report_); });
  }
  // Waits for the relay, reaps the runner; its wait status.
  int finish() {
    relay_.join();
    int status = 0;
    ::waitpid(ends_.runner, &status, 0);
    return status;
  }

  int caller_[2] = {-1, -1};  // [0] the caller's own end
  int gate_ = -1;             // the held runner's gate
  std::uint16_t port_ = 0;
  RelayEnds ends_;
  RelayReport report_;
  std::thread relay_;
};

TEST_F(SerialRelayTest, RelaysBothWaysAndDrainsWhatTheRunnerSentLast) {
  start(Runner::echo);
  ASSERT_EQ(::write(caller_[0], "hello q", 7), 7);
  ASSERT_EQ(finish(), 0);
  ::shutdown(caller_[1], SHUT_WR);
  EXPECT_EQ(read_all(caller_[0]), "rhello qbye");
  EXPECT_TRUE(report_.accepted);
  EXPECT_EQ(report_.refused, 0u);
  EXPECT_EQ(report_.to_game, 7u);
  EXPECT_EQ(report_.to_caller, 11u);
  EXPECT_EQ(report_.end, RelayEnd::runner_ended);
  EXPECT_EQ(report_.runner_stop, RunnerStop::by_itself);
}

// With cr_nul the caller's CR NUL reaches the game as CR, also when the CR
// ends one read and the NUL begins the next; without, every byte passes.
TEST_F(SerialRelayTest, ACallersCrNulSplitAcrossReadsBecomesCr) {
  using std::string_literals::operator""s;
  for (const bool cr_nul : {true, false}) {
    SCOPED_TRACE(cr_nul);
    TearDown();
    SetUp();
    report_ = RelayReport{};
    ends_.cr_nul = cr_nul;
    start(Runner::echo);
    ASSERT_EQ(::write(caller_[0], "a\r", 2), 2);
    // The echo of "a\r" back: the relay has read the CR on its own.
    std::string echoed;
    for (char c; echoed.size() < 3 && ::read(caller_[0], &c, 1) == 1;) echoed += c;
    ASSERT_EQ(echoed, "ra\r");
    ASSERT_EQ(::write(caller_[0], "\0b q", 4), 4);
    ASSERT_EQ(finish(), 0);
    ::shutdown(caller_[1], SHUT_WR);
    EXPECT_EQ(read_all(caller_[0]), cr_nul ? "b qbye"s : "\0b qbye"s);
    EXPECT_EQ(report_.to_game, cr_nul ? 5u : 6u);
  }
}

TEST_F(SerialRelayTest, HangUpGivesTheRunnerItsGraceThenEndsIt) {
  struct Case {
    Runner how;
    RunnerStop stop;
    int signal;  // that ended the runner; 0 when it exited
  } cases[] = {
      {Runner::stay, RunnerStop::by_itself, 0},
      {Runner::deaf, RunnerStop::terminated, SIGTERM},
      {Runner::stubborn, RunnerStop::killed, SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    TearDown();
    SetUp();
    report_ = RelayReport{};
    start(c.how);
    char r = 0;
    ASSERT_EQ(::read(caller_[0], &r, 1), 1);  // the runner is connected
    ::shutdown(caller_[0], SHUT_WR);          // the caller's input ends
    const int status = finish();
    EXPECT_EQ(report_.end, RelayEnd::input_ended);
    EXPECT_EQ(report_.runner_stop, c.stop);
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    }
  }
}

TEST_F(SerialRelayTest, AConnectionNotTheRunnersIsClosedUnread) {
  // Strangers wait in the backlog before the runner's: the first four are
  // told with their reasons, the rest in one count, all before the
  // accepted one.
  // Both sides of the runner's own descriptors: the runner itself, and a
  // child of it; and a runner of another account than this process's.
  for (const Runner how : {Runner::echo, Runner::echo_from_child, Runner::echo_as_nobody}) {
    SCOPED_TRACE(static_cast<int>(how));
    if (how == Runner::echo_as_nobody && ::geteuid() != 0) continue;  // needs root to become it
    TearDown();
    SetUp();
    report_ = RelayReport{};
    Recorded watch;
    ends_.watch = &watch;
    // The runner exists before the strangers do, so that it never holds one.
    hold(how);
    int strangers[40];
    for (int& stranger : strangers) {
      stranger = connect_to(port_);
      ASSERT_GE(stranger, 0);
      ASSERT_EQ(::write(stranger, "let me in", 9), 9);
    }
    release();
    ASSERT_EQ(::write(caller_[0], "q", 1), 1);
    ASSERT_EQ(finish(), 0) << ::testing::PrintToString(watch.events);
    for (const int stranger : strangers) {
      EXPECT_EQ(read_all(stranger), "");
      ::close(stranger);
    }
    EXPECT_TRUE(report_.accepted);
    EXPECT_EQ(report_.refused, 40u) << ::testing::PrintToString(watch.events);
    // This process's sockets are the runner's uid's, or, once the runner
    // has become another account, another uid's.
    const std::string theirs =
        "refused " + std::to_string(static_cast<int>(PeerRefusal::not_the_runners));
    const std::string other_uid =
        "refused " + std::to_string(static_cast<int>(PeerRefusal::other_user));
    ASSERT_EQ(watch.events.size(), 7u) << ::testing::PrintToString(watch.events);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_TRUE(watch.events[i] == theirs ||
                  (how == Runner::echo_as_nobody && watch.events[i] == other_uid))
          << watch.events[i];
    EXPECT_EQ(std::vector<std::string>(watch.events.begin() + 4, watch.events.end()),
              (std::vector<std::string>{
                  "more 36", "accepted " + std::to_string(report_.accepted_port), "ended"}));
    EXPECT_EQ(report_.to_game, 1u);    // nothing of the strangers' reached the game
    EXPECT_EQ(report_.to_caller, 5u);  // "rqbye"
  }
}

TEST_F(SerialRelayTest, TheWakeupIsTheHangUpSignal) {
  int wake[2];
  ASSERT_EQ(::pipe(wake), 0);
  ends_.wakeup = wake[0];
  start(Runner::stay);
  char r = 0;
  ASSERT_EQ(::read(caller_[0], &r, 1), 1);
  ASSERT_EQ(::write(wake[1], "h", 1), 1);
  finish();
  EXPECT_EQ(report_.end, RelayEnd::hang_up);
  EXPECT_EQ(report_.runner_stop, RunnerStop::by_itself);
  ::close(wake[0]);
  ::close(wake[1]);
}

TEST_F(SerialRelayTest, AFailedWriteToTheCallerIsAHangUp) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::close(out[0]);  // nobody reads the caller's side any more
  ends_.caller_out = out[1];
  start(Runner::greet_and_go);
  finish();
  EXPECT_EQ(report_.end, RelayEnd::write_failed);
  EXPECT_EQ(report_.runner_stop, RunnerStop::by_itself);
  ::close(out[1]);
}

}  // namespace
}  // namespace zentu
