// Starting a child: its process group, the descriptor it keeps, and why a
// start failed.
#include "platform/posix/child_start.hpp"

#include <cerrno>

#include "platform/posix/test_tree.hpp"

namespace zentu {
namespace {

using ChildStartTest = PosixHostTest;

// A wait interrupted by a signal is retried. A child ended by a signal gives -1, which cannot be
// mistaken for an exit code.
int wait_exit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pseudo-terminal's secondary side (the primary kept open in master).
int open_terminal(int& master) {
  // O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_CLOEXEC keeps both
  // sides out of the child except where its streams are placed on them.
  master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  return ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

TEST_F(ChildStartTest, LeadsAGroupOfItsOwnUnlessItsStreamIsATerminal) {
  // The child records its process group (field 5 of its stat line).
  const std::string record = path("group");
  // read splits the line at blanks, so the fifth name gets the group only while the program's name
  // holds no blank, as GAME does.
  put_script("c/GAME", "read -r pid comm state ppid group rest < /proc/$$/stat\necho $group > " +
                           record + "\n");
  const std::string game = path("c/GAME");
  const char* argv[] = {game.c_str(), nullptr};
  const int file = ::open(path("out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  int master = -1;
  const int terminal = open_terminal(master);
  ASSERT_GE(terminal, 0);
  for (const bool on_terminal : {false, true}) {
    SCOPED_TRACE(on_terminal ? "output on a terminal" : "output to a file");
    ChildStart start;
    start.argv = argv;
    start.directory = root_.c_str();
    // Without this, a test run from a terminal would pass that terminal on as input, and the file
    // case would count as using one.
    start.input_null = true;
    start.output = on_terminal ? terminal : file;
    EXPECT_EQ(child_uses_terminal(start), on_terminal);
    const Child child = start_child(start);
    ASSERT_NE(child.pid, 0) << std::strerror(child.error);
    EXPECT_EQ(child.own_group, !on_terminal);
    // start_child returns once the exec is done, not when the script has finished, so the record
    // is complete only after this wait.
    EXPECT_EQ(wait_exit(child.pid), 0);
    // A group's id is its leader's pid, hence the child's own pid in the file case. On a terminal
    // it stays in the test's group.
    const long expected = on_terminal ? static_cast<long>(::getpgrp()) : child.pid;
    EXPECT_EQ(slurp("group"), std::to_string(expected) + "\n");
  }
  ::close(terminal);
  ::close(master);
  ::close(file);
}

TEST_F(ChildStartTest, KeepsTheInheritedDescriptorAndNoOtherCloseOnExecOne) {
  int kept[2];
  ASSERT_EQ(::pipe2(kept, O_CLOEXEC), 0);
  const std::string record = path("fds");
  // The script looks both numbers up among its own open descriptors, so it reports what survived
  // the exec.
  put_script("c/GAME", "for n in " + std::to_string(kept[0]) + " " + std::to_string(kept[1]) +
                           "; do [ -e /proc/$$/fd/$n ] && echo $n open || echo $n closed; done > " +
                           record + "\n");
  const std::string game = path("c/GAME");
  const char* argv[] = {game.c_str(), nullptr};
  ChildStart start;
  start.argv = argv;
  start.directory = root_.c_str();
  start.output_null = true;
  // The child clears close-on-exec in its own descriptor table, which vfork copies although the
  // memory is shared; the flag here stays set.
  start.inherited = kept[0];
  const Child child = start_child(start);
  ASSERT_NE(child.pid, 0) << std::strerror(child.error);
  EXPECT_EQ(wait_exit(child.pid), 0);
  EXPECT_EQ(slurp("fds"),
            std::to_string(kept[0]) + " open\n" + std::to_string(kept[1]) + " closed\n");
  // Still close-on-exec here, for every other start.
  EXPECT_EQ(::fcntl(kept[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ::close(kept[0]);
  ::close(kept[1]);
}

TEST_F(ChildStartTest, TellsWhyItCouldNotStart) {
  put_script("c/GAME", "exit 0\n");
  put("c/DATA", "not a program\n", 0644);
  const std::string game = path("c/GAME");
  const std::string data = path("c/DATA");
  const std::string missing = path("c/GONE");
  const std::string no_directory = path("c/NODIR");
  // The first two rows fail in execve: no such file, and a file of mode 0644 without an execute
  // bit. The third has a good program but fails earlier, at chdir.
  struct Case {
    const char* program;
    const char* directory;
    int error;
  } cases[] = {{missing.c_str(), root_.c_str(), ENOENT},
               {data.c_str(), root_.c_str(), EACCES},
               {game.c_str(), no_directory.c_str(), ENOENT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " in " + c.directory);
    const char* argv[] = {c.program, nullptr};
    ChildStart start;
    start.argv = argv;
    start.directory = c.directory;
    const Child child = start_child(start);
    // The child did exist for a moment: it left its errno in the shared memory and exited, and
    // start_child reaped it before returning pid 0.
    EXPECT_EQ(child.pid, 0);
    EXPECT_EQ(child.error, c.error);
  }
  // Nothing was left to reap.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // ECHILD means there is no child at all; one still running would have made waitpid return 0, and
  // an unreaped one its pid.
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace zentu
