// Preloaded into the program by the reliability run (LD_PRELOAD): a rename onto the path in
// E2E_KILL_AT_RENAME kills the process as it is entered, the moment a save has written its
// temporary file whole; every rename and fsync that succeeds is written to E2E_FILE_LOG as
// "rename TARGET" or "fsync PATH", with the thread that made it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static void note(const char* what, const char* path) {
  const char* log = getenv("E2E_FILE_LOG");
  if (!log) return;
  FILE* file = fopen(log, "a");
  if (!file) return;
  fprintf(file, "%ld %s %s\n", (long)syscall(SYS_gettid), what, path);
  fclose(file);
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  const char* victim = getenv("E2E_KILL_AT_RENAME");
  if (victim && strcmp(to, victim) == 0) raise(SIGKILL);
  const int result = real(from, to);
  if (result == 0) note("rename", to);
  return result;
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  const int result = real(fd);
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (result == 0 && length > 0) {
    path[length] = '\0';
    note("fsync", path);
  }
  return result;
}
