// The floor probe: reads the same stream with the program's own reader and
// only tests every agent-target pair, exactly, writing the number of
// reachable pairs as each scenario's count. Whatever reachmatch spends beyond
// this is the price of its index and of the assignment.
#include <cstdint>
#include <cstdio>

#include "console.h"
#include "reach.h"
#include "solver.h"
#include "tables.h"

static double fx[kCap], fy[kCap];  // targets as double, input order

// Targets that pass the double test of agent position (qx, qy) against bound.
// The plain loop vectorises; the AVX2 clone is picked at run time where the
// processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
static int32_t
count_within(double qx, double qy, double bound) {
  int32_t within = 0;
  for (int k = 1; k <= m; ++k) {
    bool in;
    double_within(fx[k], fy[k], qx, qy, bound, in);
    within += in;
  }
  return within;
}

// Reachable pairs of the scenario: the sure ones, then the exact test for
// the thin band between the two thresholds (empty in narrow scenarios).
static int32_t count_pairs() {
  set_thresholds();
  for (int k = 1; k <= m; ++k) fx[k] = xx[k], fy[k] = yy[k];
  int32_t pairs = 0;
  for (int j = 1; j <= n; ++j) {
    int32_t sure = count_within(px[j], py[j], band_lo[j]);
    pairs += sure;
    if (band_hi[j] == band_lo[j] || count_within(px[j], py[j], band_hi[j]) == sure) continue;
    for (int k = 1; k <= m; ++k) {
      bool in_lo, in_hi;
      double_within(fx[k], fy[k], px[j], py[j], band_lo[j], in_lo);
      double_within(fx[k], fy[k], px[j], py[j], band_hi[j], in_hi);
      pairs += !in_lo && in_hi && reach(j, k);
    }
  }
  return pairs;
}

// The program's scenario loop, with the pair count for the solver.
int main() {
  open_console(0, 1, 2);
  int32_t count = read_scenario_count();
  for (int64_t i = 1; i <= count; ++i) {
    if (!read_scenario(int32_t(i))) break;
    res = count_pairs();
    write_block(int32_t(i));
  }
  return close_console();
}
