#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

#include "rows.h"
#include "solver.h"
#include "tables.h"

// Calls f(k) for the targets k of row j that are in `set` at the moment they
// come up, in increasing order, until f returns true; returns whether it did.
// A list row costs its length, a bitset row nw words plus its members in set.
template <class F>
static bool scan(int32_t j, const uint64_t *set, F f) {
  if (ca[j] <= list_cap) {
    for (int32_t e = 0; e < ca[j]; ++e)
      if (has(set, a[j][e]) && f(int32_t(a[j][e]))) return true;
    return false;
  }
  for (int32_t w = 0; w < nw; ++w)
    for (uint64_t v = bits[j][w] & set[w]; v; v &= v - 1) {
      int32_t k = w * 64 + std::countr_zero(v);
      if (has(set, k) && f(k)) return true;
    }
  return false;
}

// Word w of the set of targets 0..m-1.
static uint64_t word_of_targets(int32_t w) {
  return w == nw - 1 && (m & 63) ? (uint64_t(1) << (m & 63)) - 1 : ~uint64_t(0);
}

// Fills `set` with targets 0..m-1.
static void fill_targets(uint64_t *set) {
  for (int32_t w = 0; w < nw; ++w) set[w] = word_of_targets(w);
}

// Seats agents greedily, those with fewer candidates first: they have fewer
// ways to be seated later. A list row takes the free target that the fewest
// agents still to come list; a bitset row, of an agent with many ways, the
// first free one.
static void seat_greedily() {
  std::fill(tdeg, tdeg + m, 0);
  for (int32_t j = 1; j <= n; ++j)
    if (ca[j] <= list_cap)
      for (int32_t e = 0; e < ca[j]; ++e) ++tdeg[a[j][e]];
  std::fill(tally, tally + m + 2, 0);
  for (int32_t j = 1; j <= n; ++j) ++tally[ca[j] + 1];
  for (int32_t d = 1; d <= m + 1; ++d) tally[d] += tally[d - 1];
  for (int32_t j = 1; j <= n; ++j) qu[tally[ca[j]]++] = j;
  fill_targets(vacant);
  for (int32_t q = 0; q < n; ++q) {
    int32_t j = qu[q];
    if (ca[j] > list_cap) {
      scan(j, vacant, [j](int32_t k) {
        to[k] = j, seat[j] = k, ++res;
        drop(vacant, k);
        return true;
      });
      continue;
    }
    // A list row: the free target wanted by the fewest agents still to come.
    int32_t best = -1;
    for (int32_t e = 0; e < ca[j]; ++e) {
      int32_t k = a[j][e];
      --tdeg[k];
      if (has(vacant, k) && (best < 0 || tdeg[k] < tdeg[best])) best = k;
    }
    if (best >= 0) to[best] = j, seat[j] = best, ++res, drop(vacant, best);
  }
}

// Breadth-first layers from all free agents over alternating paths: agent
// layer L reaches targets of layer L (recorded in live[L] and tl), whose
// holders form layer L + 1. Stops after the first layer that reaches a free
// target; false when none does. The free agents come first in qu.
static bool layer() {
  fill_targets(fresh);
  roots = 0;
  for (int32_t j = 1; j <= n; ++j)
    if (seat[j] < 0 && ca[j] > 0) dist[j] = 0, qu[roots++] = j;
  found_at = INT32_MAX;
  int32_t qn = roots;
  for (int32_t q = 0; q < qn && dist[qu[q]] <= found_at; ++q) {
    int32_t j = qu[q], level = dist[j];
    uint64_t *layer_targets = live[level];
    scan(j, fresh, [&](int32_t k) {
      drop(fresh, k);
      tl[k] = level;
      layer_targets[k >> 6] |= uint64_t(1) << (k & 63);
      if (to[k] == 0)
        found_at = level;
      else
        dist[to[k]] = level + 1, qu[qn++] = to[k];
      return false;
    });
  }
  return found_at != INT32_MAX;
}

int32_t match(int32_t j) {
  int32_t level = dist[j];
  uint64_t *candidates = live[level];
  return scan(j, candidates, [j, level, candidates](int32_t k) {
    drop(candidates, k);  // its holder, if any, is entered now and never again this phase
    if (to[k] == 0)
      drop(vacant, k);
    else if (level == found_at || !match(to[k]))
      return false;
    to[k] = j, seat[j] = k;
    return true;
  });
}

// Whether the greedy seating is already largest, plainly: every target is
// taken, or every agent with a candidate is seated.
static bool all_seated() {
  if (res == m) return true;
  for (int32_t j = 1; j <= n; ++j)
    if (seat[j] < 0 && ca[j] > 0) return false;
  return true;
}

// Empties live again for the next phase, touching only the targets that
// this phase reached: O(V) however many layers it had.
static void clear_layers() {
  for (int32_t w = 0; w < nw; ++w)
    for (uint64_t v = word_of_targets(w) & ~fresh[w]; v; v &= v - 1) {
      int32_t k = w * 64 + std::countr_zero(v);
      drop(live[tl[k]], k);
    }
}

// Depth-first search from free agent j over any alternating path through the
// targets still in fresh, each target tried once in a pass: after the layered
// searches of a phase it finds further, longer paths for O(E) a pass.
// A free target of its own row, when there is one, is taken before any
// deeper search: one search alone could otherwise use up a dense scenario.
static int32_t detour(int32_t j) {
  auto take = [j](int32_t k) {
    drop(fresh, k);
    if (to[k] == 0)
      drop(vacant, k);
    else if (!detour(to[k]))
      return false;
    to[k] = j, seat[j] = k;
    return true;
  };
  return scan(j, vacant, take) || scan(j, fresh, take);
}

// One detour pass from every free agent with a candidate; whether it seated
// at least an eighth of them.
static bool detour_pass() {
  int32_t tried = 0, seated = 0;
  fill_targets(fresh);
  for (int32_t j = 1; j <= n; ++j)
    if (seat[j] < 0 && ca[j] > 0) ++tried, seated += detour(j);
  res += seated;
  return 8 * seated >= tried;
}

void assign() {
  res = 0;
  std::fill(to, to + m, 0);
  std::fill(seat + 1, seat + n + 1, -1);
  seat_greedily();
  if (all_seated()) return;
  // Detour passes cut the work a lot in practice: first as long as they seat
  // enough, then after the layered searches of each phase. There are at most
  // sqrt(V) + 1 of them, and from any seating plain layered phases need only
  // O(sqrt(V)) more, so the whole stage stays O(E * sqrt(V)).
  int32_t passes = int32_t(std::sqrt(double(n + m))) + 1;
  for (bool worth = true; worth && passes > 0; --passes) worth = detour_pass();
  for (bool more = layer(); more; more = layer()) {
    for (int32_t q = 0; q < roots; ++q)
      if (match(qu[q])) ++res;
    clear_layers();
    if (passes > 0) {
      detour_pass();
      --passes;
    }
  }
  clear_layers();
}
