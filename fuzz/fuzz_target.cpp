// Fuzz target: arbitrary bytes through the whole read-solve-print path, with
// the certificate checked after every scenario, so that a crash, a sanitizer
// report or an unproven count is a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "solver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The console reads a file descriptor: one scratch file, rewritten for
  // every input.
  static FILE *file = std::tmpfile();
  static int sink = open("/dev/null", O_WRONLY);
  if (file == nullptr || sink < 0) return 0;
  int in = fileno(file);
  if (ftruncate(in, 0) != 0 || pwrite(in, data, size, 0) != ssize_t(size)) return 0;
  if (lseek(in, 0, SEEK_SET) != 0) return 0;
  open_console(in, sink, sink);
  int32_t count = read_scenario_count();
  for (int64_t i = 1; i <= count; ++i) {
    if (!read_scenario(int32_t(i))) break;
    build();
    assign();
    if (!certify()) std::abort();
    write_block(int32_t(i));
  }
  (void)close_console();
  return 0;
}
