// The reach rule: agent j can take target k when their distance is at most
// the reach |t * s[j]|, inclusive, exact for every 32-bit coordinate, speed
// and budget. Its one home: the exact test, the double test that the build
// stage runs first, and the margins that say when the double test decides.
// The certificate keeps an exact test of its own (reach_by_halves) on
// purpose, so that no fault here can repeat there.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tables.h"

inline uint64_t magnitude(int64_t v) { return v < 0 ? uint64_t(-v) : uint64_t(v); }

// Reach of agent j, |t * s[j]|: at most 2^31 * 2^31 = 2^62, exact in 64 bits.
inline uint64_t radius(int32_t j) { return magnitude(t) * magnitude(s[j]); }

inline u128 squared(uint64_t r) { return u128(r) * r; }

// ---- the exact test ----------------------------------------------------------
// Whether distances dx and dy along the axes lie within the squared reach
// r2. Those of 32-bit coordinates (or of the grid's bounds) are below 2^33,
// so their squares need 66 bits, and a squared reach 124: all fit in 128.
inline bool exact_within(uint64_t dx, uint64_t dy, u128 r2) {
  return u128(dx) * dx + u128(dy) * dy <= r2;
}

// Whether agent j can reach target k (input numbers).
inline bool reach(int32_t j, int32_t k) {
  return exact_within(magnitude(int64_t(x[j]) - xx[k]), magnitude(int64_t(y[j]) - yy[k]),
                      squared(radius(j)));
}

// ---- the double test -----------------------------------------------------------
// Sets `in` where the squared distance of (fx, fy) from (qx, qy), computed
// in double, is at most `bound`: for one target (a bool), or lane by lane
// for a vector of targets (all ones in a lane). Vectors pass by reference,
// as one of an instruction set cannot pass by value to code built without
// it.
template <class V, class Mask>
[[gnu::always_inline]] inline void double_within(const V &fx, const V &fy, const V &qx, const V &qy,
                                                 const V &bound, Mask &in) {
  V dx = fx - qx, dy = fy - qy;
  in = dx * dx + dy * dy <= bound;
}

// ---- the margins -----------------------------------------------------------------
// An agent's band of doubt on the double squared distance d: surely within
// reach when d <= lo, surely beyond it when d > hi; between the two only
// the exact test decides. lo = hi when the double test decides every pair.
struct Band {
  double lo, hi;
};

// The agents whose every coordinate difference from a target is below
// 2^26: those within 2^26 - 1 of both ends of the box (bx0..by1) on either
// axis, a window that may be empty. An empty box (no targets) admits every
// agent.
struct Window {
  int64_t x0, x1, y0, y1;
};

inline Window narrow_window() {
  constexpr int64_t kNarrow = (int64_t(1) << 26) - 1;
  return {bx1 - kNarrow, bx0 + kNarrow, by1 - kNarrow, by0 + kNarrow};
}

inline bool narrow_agent(const Window &w, int32_t j) {
  return (x[j] >= w.x0) & (x[j] <= w.x1) & (y[j] >= w.y0) & (y[j] <= w.y1);
}

// The band of an agent of reach r. A narrow agent's every squared distance
// is an integer below 2^53 and exact in double; clamping its squared reach
// at 2^53 keeps that exact too, and then lo = hi decides every pair.
// Otherwise the double squared distance is within 2^-51 of the true one and
// the squared reach within 2^-51 of its own, so a margin of 2^-48 on either
// side leaves only a thin band to the exact test.
[[gnu::always_inline]] inline Band band_of(uint64_t r, bool narrow) {
  constexpr uint64_t kExact = uint64_t(1) << 53;
  if (narrow) {
    // r < 2^27 keeps r * r below 2^54 in 64 bits; the clamped value, below
    // 2^63, converts as a signed integer, in one instruction.
    uint64_t clamped = r < (uint64_t(1) << 27) ? std::min(r * r, kExact) : kExact;
    double d = double(int64_t(clamped));
    return {d, d};
  }
  double r2 = double(r) * double(r);
  return {r2 * (1 - 0x1p-48), r2 * (1 + 0x1p-48)};
}

// ---- the 16-bit test ---------------------------------------------------------------
// For an agent within 32767 of every target on both axes, every coordinate
// difference fits 16 bits, so the kernels form it in wrapped 16-bit lanes,
// and its sum of squares, at most 2 * 32767^2 < 2^31, exactly in 32-bit
// lanes: a target is within reach when that sum is at most near_reach2.

// The agents so near, a window that may be empty.
inline Window near_window() {
  constexpr int64_t kNear = 32767;
  return {bx1 - kNear, bx0 + kNear, by1 - kNear, by0 + kNear};
}

// The squared reach, clamped to 2^31 - 1, above every such sum: r <= 46340
// keeps r * r below 2^31.
inline int32_t near_reach2(uint64_t r) { return r <= 46340 ? int32_t(r * r) : INT32_MAX; }
