#include "solver.h"

#include <cstdint>
#include <cstring>

#include "tables.h"

// 128-bit unsigned arithmetic (a GCC and Clang extension on 64-bit targets).
__extension__ typedef unsigned __int128 u128;

static uint64_t magnitude(int64_t v) { return v < 0 ? uint64_t(-v) : uint64_t(v); }

bool reach(int j, int k) {
  // Coordinate differences of 32-bit values need 33 bits, so their squares
  // need 66 bits; |t * s| < 2^63 squared needs 126. Both fit in 128 bits.
  uint64_t dx = magnitude(int64_t(x[j]) - xx[k]);
  uint64_t dy = magnitude(int64_t(y[j]) - yy[k]);
  uint64_t r = magnitude(t) * magnitude(s[j]);
  return hypot2<u128>(dx, dy) <= u128(r) * r;
}

void build() {
  std::memset(ca, 0, sizeof ca);
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= m; ++k)
      if (reach(j, k)) a[j][ca[j]++] = k;
}

int32_t match(int32_t j) {
  if (u[j] == seed) return 0;
  u[j] = seed;
  for (int32_t i = 0; i < ca[j]; ++i) {
    int32_t k = a[j][i];
    int32_t h = to[k];
    if (h == 0 || (u[h] != seed && match(h))) {
      to[k] = j;
      return 1;
    }
  }
  return 0;
}

// Starts a new search. A stamp left in u by any earlier search is below the
// new seed, so u never needs clearing, except when seed would pass the 32-bit
// maximum: then u is cleared once and the stamps start again from 1.
static void next_seed() {
  if (seed == INT32_MAX) {
    std::memset(u, 0, sizeof u);
    seed = 0;
  }
  ++seed;
}

void assign() {
  res = 0;
  std::memset(to, 0, sizeof to);
  for (int32_t j = 1; j <= n; ++j) {
    next_seed();
    if (match(j)) ++res;
  }
}
