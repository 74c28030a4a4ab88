// Fuzz target: arbitrary bytes through the whole read-solve-print path, with
// the certificate checked after every scenario, so that a crash, a sanitizer
// report or an unproven count is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "solver.h"

static void solve_proven(int32_t) {
  build();
  assign();
  if (!certify()) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FILE *sink = std::fopen("/dev/null", "w");
  // fmemopen refuses an empty buffer; /dev/null reads as the empty input.
  FILE *in =
      size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
  if (in == nullptr) return 0;
  open_console(in, sink, sink);
  run(solve_proven);
  std::fclose(in);
  return 0;
}
