// The certificate: proves a scenario's rows and count from scratch, sharing
// no arithmetic with the build stage.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "rows.h"
#include "solver.h"
#include "tables.h"

// ---- an exact reach test of its own ---------------------------------------
// Unsigned 128-bit values as two 64-bit halves, multiplied from 32-bit
// pieces, so that no fault of the build stage's 128-bit test can repeat here.

struct Halves {
  uint64_t high, low;
};

static Halves add(Halves p, Halves q) {
  uint64_t low = p.low + q.low;
  return {p.high + q.high + (low < p.low), low};
}

// v * w for v, w < 2^63: each half is below 2^32 and the high ones below
// 2^31, so the cross terms sum below 2^64 and nothing wraps.
static Halves product(uint64_t v, uint64_t w) {
  uint64_t vh = v >> 32, vl = v & 0xffffffff, wh = w >> 32, wl = w & 0xffffffff;
  uint64_t cross = vh * wl + vl * wh;
  return add({vh * wh, vl * wl}, {cross >> 32, cross << 32});
}

static bool at_most(Halves p, Halves q) {
  return p.high < q.high || (p.high == q.high && p.low <= q.low);
}

static uint64_t distance_along(int32_t p, int32_t q) {
  return p >= q ? uint64_t(int64_t(p) - q) : uint64_t(int64_t(q) - p);
}

// Differences below 2^33 and a reach of at most 2^62, all below 2^63.
bool reach_by_halves(int32_t j, int32_t k) {
  uint64_t dx = distance_along(x[j], xx[k]), dy = distance_along(y[j], yy[k]);
  uint64_t r = uint64_t(t < 0 ? -int64_t(t) : t) * uint64_t(s[j] < 0 ? -int64_t(s[j]) : s[j]);
  return at_most(add(product(dx, dx), product(dy, dy)), product(r, r));
}

// ---- the checks --------------------------------------------------------------

// order is a numbering of all targets, and row j holds target i exactly when
// agent j reaches it, each at most once.
static bool rows_hold() {
  std::fill(numbered, numbered + m + 1, uint8_t(0));
  for (int32_t i = 0; i < m; ++i) {
    if (order[i] < 1 || order[i] > m || numbered[order[i]]) return false;
    numbered[order[i]] = 1;
  }
  uint64_t seen[kWords];  // targets met so far in row j
  for (int32_t j = 1; j <= n; ++j) {
    if (ca[j] < 0 || ca[j] > m) return false;
    std::memset(seen, 0, sizeof(uint64_t) * nw);
    bool once = true;
    int32_t count = 0;
    each_target(j, [&](int32_t k) {
      once &= k >= 0 && k < m && !has(seen, k);
      if (once) seen[k >> 6] |= uint64_t(1) << (k & 63), ++count;
    });
    if (!once || count != ca[j]) return false;
    for (int32_t i = 0; i < m; ++i)
      if (has(seen, i) != reach_by_halves(j, order[i])) return false;
  }
  return true;
}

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

// No alternating path leads from a free agent to a free target. Then the
// agents that such paths miss and the targets they reach form a cover of
// every candidate pair (a reached agent's whole row is reached) with one
// member per seated agent (each reached target is held, by a reached agent,
// and every agent missed is seated): res members, so no assignment has more.
static bool no_way_to_grow() {
  std::memset(cover, 0, sizeof(uint64_t) * nw);
  std::fill(reached, reached + n + 1, uint8_t(0));
  int32_t qn = 0;
  for (int32_t j = 1; j <= n; ++j)
    if (seat[j] < 0) reached[j] = 1, cq[qn++] = j;
  bool grows = false;
  for (int32_t q = 0; q < qn; ++q)
    each_target(cq[q], [&](int32_t k) {
      if (has(cover, k)) return;
      cover[k >> 6] |= uint64_t(1) << (k & 63);
      int32_t h = to[k];
      if (h == 0)
        grows = true;
      else if (!reached[h])
        reached[h] = 1, cq[qn++] = h;
    });
  return !grows;
}

Proof prove_count() {
  assert(n >= 0 && n <= kMaxCount && m >= 0 && m <= kMaxCount && nw == (m + 63) / 64);
  if (!seating_holds()) return Proof::kSeatingWrong;
  if (!no_way_to_grow()) return Proof::kNotLargest;
  return Proof::kProven;
}

// No row has a target outside the words it says it uses, where the stages
// never look.
static bool rows_within_used_words() {
  for (int32_t j = 1; j <= n; ++j)
    for (int32_t w = 0; w < nw; ++w)
      if ((w < used0[j] || w > used1[j]) && bits[j][w] != 0) return false;
  return true;
}

Proof prove() {
  return rows_within_used_words() && rows_hold() ? prove_count() : Proof::kRowsWrong;
}

bool certify() { return prove() == Proof::kProven; }
