#include "reference.h"

#include <cstring>

#include "solver.h"

namespace reference {

void build() {
  std::memset(ca, 0, sizeof ca);
  for (int j = 1; j <= n; ++j)
    for (int k = 1; k <= m; ++k)
      if (reach_by_halves(j, k)) a[j][ca[j]++] = k;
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

// A stamp left in u by any earlier search is below the new seed, so u never
// needs clearing, except when seed would pass the 32-bit maximum: then u is
// cleared once and the stamps start again from 1.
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

}  // namespace reference
