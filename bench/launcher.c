/* The reference for the typical run: starts a program with fork and exec,
 * waits for it, and exits. Usage: launcher PROGRAM [ARG...]; the program's
 * argv[0] is PROGRAM, its other arguments the ones that follow. */
#include <errno.h>
#include <stdio.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  pid_t child;
  int status;
  if (argc < 2) {
    fputs("usage: launcher PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  child = fork();
  if (child < 0) {
    perror("launcher: fork");
    return 2;
  }
  if (child == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      perror("launcher: waitpid");
      return 2;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? 2 : 0;
}
