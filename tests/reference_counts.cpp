// The counts of a scenario stream by the plain reference method, read and
// written by plain stdio, independent of the program's own reader and
// writer: what reachmatch must print for the same stream, byte for byte.
// Trusts its input (the benchmark generator's).
#include <cstdio>

#include "reference.h"

static bool read_int(int32_t &v) { return std::scanf("%d", &v) == 1; }

static bool read_scenario() {
  if (!read_int(t) || !read_int(n) || n < 0 || n > kMaxCount) return false;
  for (int j = 1; j <= n; ++j)
    if (!read_int(x[j]) || !read_int(y[j]) || !read_int(s[j])) return false;
  if (!read_int(m) || m < 0 || m > kMaxCount) return false;
  for (int k = 1; k <= m; ++k)
    if (!read_int(xx[k]) || !read_int(yy[k])) return false;
  return true;
}

int main() {
  int32_t count = 0;
  if (!read_int(count)) return 1;
  for (int32_t i = 1; i <= count; ++i) {
    if (!read_scenario()) return 1;
    reference::build();
    reference::assign();
    std::printf("Scenario #%d:\n%d\n\n", i, reference::res);
  }
  return 0;
}
