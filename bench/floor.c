/* The floor of a hook run: the least any program answering a hook must do.
 * It copies its standard input and the session state to standard output, then
 * replaces the state file the way a hook must, by writing a temporary file
 * beside it and renaming it over the old one.
 *
 *   floor STATE
 *
 * Built like cat (C, the system's shared libc), so that against cat it costs
 * exactly the state write. On ext4 the rename over an existing file is the
 * expensive part: the file system starts writing the new data out at once. */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char buffer[1 << 16];

static size_t copy_to_stdout(int descriptor) {
  size_t total = 0;
  ssize_t count;
  while ((count = read(descriptor, buffer, sizeof buffer)) > 0) {
    if (write(STDOUT_FILENO, buffer, (size_t)count) != count) exit(1);
    total += (size_t)count;
  }
  if (count < 0) exit(1);
  return total;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: floor STATE\n", stderr);
    return 2;
  }
  const char* state = argv[1];
  copy_to_stdout(STDIN_FILENO);
  int input = open(state, O_RDONLY | O_CLOEXEC);
  if (input < 0) return 1;
  size_t size = copy_to_stdout(input);
  close(input);
  if (size > sizeof buffer) return 1; /* the state is small; its last block is the whole file */

  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.%ld.tmp", state, (long)getpid());
  int output = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (output < 0) return 1;
  if (write(output, buffer, size) != (ssize_t)size || close(output) != 0) return 1;
  if (rename(temporary, state) != 0) return 1;
  return 0;
}
