/*
 * Tries each creation first and looks at EEXIST only afterwards, so two processes setting up the
 * same folder at once can both succeed.
 */
#include "meet.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

void path_in(char *path, size_t size, const char *dir, const char *name) {
  std::snprintf(path, size, "%s/%s", dir, name);
}

static bool make_fifo(const char *dir, const char *name) {
  char path[4096];
  path_in(path, sizeof path, dir, name);
  return mkfifo(path, 0600) == 0 || errno == EEXIST;
}

bool make_meeting(const char *dir) {
  if (mkdir(dir, 0700) != 0) {
    if (errno != EEXIST) return false;
    struct stat st;
    // lstat does not follow a symbolic link, so a link fails S_ISDIR; mode 0750 is refused too, as
    // 0750 & 077 leaves 050.
    if (lstat(dir, &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
      errno = EEXIST;
      return false;
    }
  }
  return make_fifo(dir, "head") && make_fifo(dir, "acks");
}
