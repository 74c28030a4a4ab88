// Small helpers that load a scenario straight into the shared tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tables.h"

struct Agent {
  int32_t x, y, s;
};
struct Target {
  int32_t x, y;
};

inline void load(int32_t budget, const std::vector<Agent> &agents,
                 const std::vector<Target> &targets) {
  t = budget;
  n = int32_t(agents.size());
  m = int32_t(targets.size());
  for (int j = 1; j <= n; ++j) {
    x[j] = agents[j - 1].x;
    y[j] = agents[j - 1].y;
    s[j] = agents[j - 1].s;
  }
  for (int k = 1; k <= m; ++k) {
    xx[k] = targets[k - 1].x;
    yy[k] = targets[k - 1].y;
  }
}

// Sets the candidate lists directly; lists[j - 1] is agent j's row.
inline void load_lists(int32_t targets, const std::vector<std::vector<int32_t>> &lists) {
  n = int32_t(lists.size());
  m = targets;
  for (int j = 1; j <= n; ++j) {
    ca[j] = int32_t(lists[j - 1].size());
    for (int i = 0; i < ca[j]; ++i) a[j][i] = lists[j - 1][i];
  }
}

// Whether the seat table is a valid assignment over the candidate lists:
// every held target is on its holder's list and no agent holds two.
inline bool seating_valid() {
  std::vector<int> held(n + 1, 0);
  int seated = 0;
  for (int k = 1; k <= m; ++k) {
    int h = to[k];
    if (h == 0) continue;
    if (h < 0 || h > n || held[h]++) return false;
    bool listed = false;
    for (int i = 0; i < ca[h]; ++i) listed |= a[h][i] == k;
    if (!listed) return false;
    ++seated;
  }
  return seated == res;
}
