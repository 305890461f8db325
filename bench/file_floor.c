/* The floor of the typical run's file work: starts the game as the launcher
 * does, then does what the run must do to the disk and nothing else, with
 * no lookup, no check and no lock: reads each source whole, replaces each
 * bulletin with as many bytes as it holds now (a new file in its directory
 * swapped in for the old one, as zentu does where the host can swap names),
 * and appends a line to the note. Built statically, as zentu is.
 * Usage: file_floor GAME SOURCE... -- DIR BULLETIN... -- NOTE */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static char buf[64 * 1024];

static int fail(const char *what, const char *name) {
  fprintf(stderr, "file_floor: %s %s: %s\n", what, name, strerror(errno));
  return 2;
}

static int read_whole(const char *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  ssize_t n;
  if (fd < 0) return fail("open", path);
  while ((n = read(fd, buf, sizeof buf)) > 0) {
  }
  close(fd);
  return n < 0 ? fail("read", path) : 0;
}

static int replace(int dir, const char *name) {
  char temp[300];
  struct stat st;
  off_t left;
  int fd;
  if (fstatat(dir, name, &st, 0) != 0) return fail("stat", name);
  snprintf(temp, sizeof temp, ".floor-%s", name);
  fd = openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("create", temp);
  for (left = st.st_size; left > 0;) {
    size_t n = left < (off_t)sizeof buf ? (size_t)left : sizeof buf;
    if (write(fd, buf, n) != (ssize_t)n) return fail("write", temp);
    left -= (off_t)n;
  }
  close(fd);
  if (renameat2(dir, temp, dir, name, RENAME_EXCHANGE) == 0) return unlinkat(dir, temp, 0);
  return renameat(dir, temp, dir, name) == 0 ? 0 : fail("rename", temp);
}

int main(int argc, char **argv) {
  pid_t child;
  int status, i = 2, dir, fd;
  char *game[2];
  if (argc < 2) {
    fputs("usage: file_floor GAME SOURCE... -- DIR BULLETIN... -- NOTE\n", stderr);
    return 2;
  }
  game[0] = argv[1];
  game[1] = NULL;
  errno = posix_spawn(&child, argv[1], NULL, NULL, game, environ);
  if (errno != 0) return fail("start", argv[1]);
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return fail("wait for", argv[1]);
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i)
    if (read_whole(argv[i]) != 0) return 2;
  if (++i >= argc) return 2;
  dir = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail("open", argv[i]);
  for (++i; i < argc && strcmp(argv[i], "--") != 0; ++i)
    if (replace(dir, argv[i]) != 0) return 2;
  close(dir);
  if (++i >= argc) return 2;
  fd = open(argv[i], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, "Back from the game.\r\n", 21) != 21) return fail("append to", argv[i]);
  close(fd);
  return 0;
}
