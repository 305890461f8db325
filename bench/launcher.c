/* The floor of the typical run: starts a program with posix_spawn (a vfork
 * and an exec, as zentu's start), waits for it, and exits; built statically, as zentu is. Nothing can
 * start the game as its child and wait for it in much less. Usage: launcher
 * PROGRAM [ARG...]; the program's argv[0] is PROGRAM, its other arguments the
 * ones that follow. */
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char **environ;

int main(int argc, char **argv) {
  pid_t child;
  int status, failed;
  if (argc < 2) {
    fputs("usage: launcher PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  failed = posix_spawn(&child, argv[1], NULL, NULL, argv + 1, environ);
  if (failed != 0) {
    fprintf(stderr, "launcher: %s: %s\n", argv[1], strerror(failed));
    return 2;
  }
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      perror("launcher: waitpid");
      return 2;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 2;
}
