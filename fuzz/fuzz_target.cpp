// Fuzz target: arbitrary bytes through the whole read-solve-print path, with
// the certificate check on (this target is built without NDEBUG), so that a
// crash, a sanitizer report or an unproven count is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FILE *sink = std::fopen("/dev/null", "w");
  // fmemopen refuses an empty buffer; /dev/null reads as the empty input.
  FILE *in =
      size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "r") : std::fopen("/dev/null", "r");
  if (in == nullptr) return 0;
  open_console(in, sink, sink);
  run();
  std::fclose(in);
  return 0;
}
