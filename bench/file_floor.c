/* The floor of the typical run's file work: starts the game as the launcher
 * does, then does what the run must do to the disk and nothing else, with
 * no lookup, no check and no lock, and with the same syncs as the run: reads
 * each source whole; replaces the bulletins of each source in turn (a word
 * of bulletin names joined by '+': both of one source), each with as many
 * bytes as it holds now, written to a new file in its directory whose
 * writeback starts once it is written, then each synced (fdatasync) and
 * renamed over the old one; syncs the directory once (fsync); appends a
 * line to the note and syncs it. Built statically, as zentu is.
 * Usage: file_floor GAME SOURCE... -- DIR BULLETIN[+BULLETIN]... -- NOTE */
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

/* Writes the new file of one bulletin and starts its writeback: its
 * descriptor, or -1. */
static int write_new(int dir, const char *name, char *temp, size_t size) {
  struct stat st;
  off_t left;
  int fd;
  if (fstatat(dir, name, &st, 0) != 0) return fail("stat", name), -1;
  snprintf(temp, size, ".floor-%s", name);
  fd = openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("create", temp), -1;
  for (left = st.st_size; left > 0;) {
    size_t n = left < (off_t)sizeof buf ? (size_t)left : sizeof buf;
    if (write(fd, buf, n) != (ssize_t)n) return fail("write", temp), -1;
    left -= (off_t)n;
  }
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return fd;
}

/* The bulletins of one source, names joined by '+': each written, then
 * each synced and renamed. */
static int replace_group(int dir, char *group) {
  char *names[4], temps[4][300], *save = NULL, *name;
  int fds[4], count = 0, i;
  for (name = strtok_r(group, "+", &save); name != NULL && count < 4;
       name = strtok_r(NULL, "+", &save)) {
    names[count] = name;
    fds[count] = write_new(dir, name, temps[count], sizeof temps[count]);
    if (fds[count] < 0) return 2;
    ++count;
  }
  for (i = 0; i < count; ++i) {
    if (fdatasync(fds[i]) != 0) return fail("sync", temps[i]);
    close(fds[i]);
    if (renameat(dir, temps[i], dir, names[i]) != 0) return fail("rename", temps[i]);
  }
  return 0;
}

int main(int argc, char **argv) {
  pid_t child;
  int status, i = 2, dir, fd;
  char *game[2];
  if (argc < 2) {
    fputs("usage: file_floor GAME SOURCE... -- DIR BULLETIN[+BULLETIN]... -- NOTE\n", stderr);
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
    if (replace_group(dir, argv[i]) != 0) return 2;
  if (fsync(dir) != 0) return fail("sync", "the bulletin directory");
  close(dir);
  if (++i >= argc) return 2;
  fd = open(argv[i], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, "Back from the game.\r\n", 21) != 21) return fail("append to", argv[i]);
  if (fdatasync(fd) != 0) return fail("sync", argv[i]);
  close(fd);
  return 0;
}
