#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "rows.h"
#include "solver.h"
#include "tables.h"

// The seating is an assignment over the rows, of res agents.
static bool seating_holds() {
  int32_t seated = 0;
  for (int32_t k = 0; k < m; ++k) {
    int32_t h = to[k];
    if (h == 0) continue;
    if (h < 1 || h > n || seat[h] != k || !row_has(h, k)) return false;
    ++seated;
  }
  for (int32_t j = 1; j <= n; ++j)
    if (seat[j] >= m || (seat[j] >= 0 && to[seat[j]] != j) || seat[j] < -1) return false;
  return seated == res;
}

bool certify() {
  if (!seating_holds()) return false;
  // Alternating search of its own from every free agent; reaching a free
  // target would mean a larger assignment exists.
  std::memset(cover, 0, sizeof(uint64_t) * nw);
  std::fill(reached, reached + n + 1, uint8_t(0));
  int32_t qn = 0;
  for (int32_t j = 1; j <= n; ++j)
    if (seat[j] < 0) reached[j] = 1, cq[qn++] = j;
  bool augmentable = false;
  for (int32_t q = 0; q < qn; ++q)
    each_target(cq[q], [&](int32_t k) {
      if (has(cover, k)) return;
      cover[k >> 6] |= uint64_t(1) << (k & 63);
      int32_t h = to[k];
      if (h == 0)
        augmentable = true;
      else if (!reached[h])
        reached[h] = 1, cq[qn++] = h;
    });
  if (augmentable) return false;
  // Cover: the agents not reached and the targets reached. It must touch
  // every candidate pair and have res members; then no assignment is larger.
  int32_t size = 0;
  for (int32_t w = 0; w < nw; ++w) size += std::popcount(cover[w]);
  bool touches = true;
  for (int32_t j = 1; j <= n; ++j) {
    if (!reached[j]) {
      ++size;
      continue;
    }
    each_target(j, [&](int32_t k) { touches &= has(cover, k); });
  }
  return touches && size == res;
}
