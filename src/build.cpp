#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "solver.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "tables.h"

// 128-bit unsigned arithmetic (a GCC and Clang extension on 64-bit targets).
__extension__ typedef unsigned __int128 u128;

static uint64_t magnitude(int64_t v) { return v < 0 ? uint64_t(-v) : uint64_t(v); }

// Reach of agent j, |t * s[j]|: at most 2^31 * 2^31 = 2^62, exact in 64 bits.
static uint64_t radius(int32_t j) { return magnitude(t) * magnitude(s[j]); }

// ============================ build stage ===================================

bool reach(int32_t j, int32_t k) {
  // Coordinate differences of 32-bit values need 33 bits, so their squares
  // need 66 bits; the reach (<= 2^62) squared needs 124. Both fit in 128 bits.
  uint64_t dx = magnitude(int64_t(x[j]) - xx[k]);
  uint64_t dy = magnitude(int64_t(y[j]) - yy[k]);
  uint64_t r = radius(j);
  return hypot2<u128>(dx, dy) <= u128(r) * r;
}

void set_thresholds() {
  int64_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (int j = 1; j <= n; ++j) {
    x0 = std::min<int64_t>(x0, x[j]), x1 = std::max<int64_t>(x1, x[j]);
    y0 = std::min<int64_t>(y0, y[j]), y1 = std::max<int64_t>(y1, y[j]);
  }
  for (int k = 1; k <= m; ++k) {
    x0 = std::min<int64_t>(x0, xx[k]), x1 = std::max<int64_t>(x1, xx[k]);
    y0 = std::min<int64_t>(y0, yy[k]), y1 = std::max<int64_t>(y1, yy[k]);
  }
  // Narrow scenario: every coordinate difference is below 2^26, so every
  // squared distance is an integer below 2^53 and exact in double; clamping
  // the squared reach at 2^53 keeps it exact too, and then lo = hi decides
  // every pair. Otherwise the double squared distance is within 2^-51 of the
  // true one and the squared reach within 2^-51 of its own, so a margin of
  // 2^-48 on either side leaves only a thin band to the exact test.
  constexpr double kExact = 9007199254740992.0;  // 2^53
  bool narrow = std::max(x1 - x0, y1 - y0) < (int64_t(1) << 26);
  for (int j = 1; j <= n; ++j) {
    uint64_t r = radius(j);
    px[j] = x[j], py[j] = y[j];
    if (narrow) {
      u128 r2 = u128(r) * r;
      lo[j] = hi[j] = r2 < u128(kExact) ? double(uint64_t(r2)) : kExact;
    } else {
      double r2 = double(r) * double(r);
      lo[j] = r2 * (1 - 0x1p-48);
      hi[j] = r2 * (1 + 0x1p-48);
    }
  }
}

// Inlined into each instruction-set version of the marking loop.
#define FORCE_INLINE [[gnu::always_inline]] static inline

// Sets the bits [b, e) of agent j's bitset row.
FORCE_INLINE void set_range(int j, int b, int e) {
  uint64_t *row = bits[j];
  int wb = b >> 6, we = (e - 1) >> 6;
  used0[j] = std::min(used0[j], wb), used1[j] = std::max(used1[j], we);
  uint64_t first = ~uint64_t(0) << (b & 63), last = ~uint64_t(0) >> (63 - ((e - 1) & 63));
  if (wb == we) {
    row[wb] |= first & last;
    return;
  }
  row[wb] |= first;
  for (int w = wb + 1; w < we; ++w) row[w] = ~uint64_t(0);
  row[we] |= last;
}

// Sets the bits b + i of agent j's bitset row for the set bits i of `mask`.
FORCE_INLINE void set_mask(int j, int b, uint64_t mask) {
  uint64_t *row = bits[j];
  int shift = b & 63, w = b >> 6;
  row[w] |= mask << shift;
  used0[j] = std::min(used0[j], w), used1[j] = std::max(used1[j], w);
  if (shift != 0 && (mask >> (64 - shift)) != 0) {
    row[w + 1] |= mask >> (64 - shift);
    used1[j] = std::max(used1[j], w + 1);
  }
}

// Turns bitset row j into a list row (its length ca[j] is known) and
// clears the words it used.
FORCE_INLINE void to_list(int j) {
  int e = 0;
  for (int w = used0[j]; w <= used1[j]; ++w) {
    for (uint64_t v = bits[j][w]; v; v &= v - 1) a[j][e++] = uint16_t(w * 64 + std::countr_zero(v));
    bits[j][w] = 0;
  }
  used0[j] = kWords, used1[j] = -1;
}

// ---- distance kernel: which of up to 64 targets lie within a squared distance ----
// Bit i of within(...) is set when target i of (fx, fy) has a double squared
// distance from (qx, qy) of at most `below`. It reads fx and fy up to the
// next multiple of 4, which the padding of tx and ty allows. Each kernel is a
// type, so that the whole marking loop is compiled once for each instruction
// set, with the kernel and the bit counts inlined.

FORCE_INLINE uint64_t low_bits(uint64_t mask, int len) {
  return len < 64 ? mask & ((uint64_t(1) << len) - 1) : mask;
}

struct Plain {
  [[gnu::always_inline]] static uint64_t within(const double *fx, const double *fy, int len,
                                                double qx, double qy, double below) {
    uint64_t mask = 0;
    for (int i = 0; i < len; ++i) mask |= uint64_t(hypot2(fx[i] - qx, fy[i] - qy) <= below) << i;
    return mask;
  }
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// SSE2 is part of every x86-64; AVX2 is used where the processor has it.
struct Sse2 {
  [[gnu::always_inline]] static uint64_t within(const double *fx, const double *fy, int len,
                                                double qx, double qy, double below) {
    __m128d cx = _mm_set1_pd(qx), cy = _mm_set1_pd(qy), bound = _mm_set1_pd(below);
    uint64_t mask = 0;
    for (int i = 0; i < len; i += 2) {
      __m128d dx = _mm_sub_pd(_mm_loadu_pd(fx + i), cx);
      __m128d dy = _mm_sub_pd(_mm_loadu_pd(fy + i), cy);
      __m128d d = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
      mask |= uint64_t(_mm_movemask_pd(_mm_cmple_pd(d, bound))) << i;
    }
    return low_bits(mask, len);
  }
};

struct Avx2 {
  [[gnu::target("avx2")]] static uint64_t within(const double *fx, const double *fy, int len,
                                                 double qx, double qy, double below) {
    __m256d cx = _mm256_set1_pd(qx), cy = _mm256_set1_pd(qy), bound = _mm256_set1_pd(below);
    uint64_t mask = 0;
    for (int i = 0; i < len; i += 4) {
      __m256d dx = _mm256_sub_pd(_mm256_loadu_pd(fx + i), cx);
      __m256d dy = _mm256_sub_pd(_mm256_loadu_pd(fy + i), cy);
      __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
      mask |= uint64_t(_mm256_movemask_pd(_mm256_cmp_pd(d, bound, _CMP_LE_OQ))) << i;
    }
    return low_bits(mask, len);
  }
};
#endif

// Marks in row j the targets of grid positions [b, e) that agent j reaches:
// the sure ones from the double distance, the band between lo and hi exactly.
template <class Kernel>
[[gnu::always_inline]] inline void mark_span(int j, int b, int e) {
  double qx = px[j], qy = py[j];
  for (; b < e; b += 64) {
    int len = std::min(e - b, 64);
    uint64_t sure = Kernel::within(tx + b, ty + b, len, qx, qy, lo[j]);
    if (hi[j] != lo[j])
      for (uint64_t band = Kernel::within(tx + b, ty + b, len, qx, qy, hi[j]) & ~sure; band;
           band &= band - 1) {
        int i = std::countr_zero(band);
        if (reach(j, order[b + i])) sure |= uint64_t(1) << i;
      }
    if (sure) {
      set_mask(j, b, sure);
      ca[j] += std::popcount(sure);
    }
  }
}

// Whether the whole rectangle [X0, X1] x [Y0, Y1] lies within agent j's
// reach, exactly: its farthest corner does. Differences of these bounds need
// 35 bits, their squares 70: 128 bits hold them.
FORCE_INLINE bool rect_within(int j, int64_t X0, int64_t X1, int64_t Y0, int64_t Y1) {
  uint64_t fx = std::max(magnitude(X0 - x[j]), magnitude(X1 - x[j]));
  uint64_t fy = std::max(magnitude(Y0 - y[j]), magnitude(Y1 - y[j]));
  uint64_t r = radius(j);
  return hypot2<u128>(fx, fy) <= u128(r) * r;
}

// Cell of target k (input number).
static int32_t cell_of(int k) { return int32_t((yy[k] - gy) / ch * gw + (xx[k] - gx) / cw); }

// Median reach of the first agents, a sample enough to size the grid.
static double typical_reach() {
  double sample[63] = {};
  int count = std::min(n, 63);
  for (int j = 1; j <= count; ++j) sample[j - 1] = std::sqrt(lo[j]);
  if (count == 0) return 0;
  std::nth_element(sample, sample + count / 2, sample + count);
  return sample[count / 2];
}

// Sorts the targets into a grid of about kPerCell targets a cell over their
// bounding box, cell rows bottom up and cells left to right within a row,
// so that any run of cells within one row is one run of grid positions.
static void index_targets() {
  if (m <= 64) {  // tested whole: input order will do
    for (int i = 0; i < m; ++i) order[i] = int16_t(i + 1), tx[i] = xx[i + 1], ty[i] = yy[i + 1];
    return;
  }
  int64_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (int k = 1; k <= m; ++k) {
    x0 = std::min<int64_t>(x0, xx[k]), x1 = std::max<int64_t>(x1, xx[k]);
    y0 = std::min<int64_t>(y0, yy[k]), y1 = std::max<int64_t>(y1, yy[k]);
  }
  double wide = double(x1 - x0 + 1), high = double(y1 - y0 + 1);
  // About kPerCell targets a cell, but cells not much narrower than a quarter
  // of a typical reach, so that a reach circle spans few grid rows.
  double cells = std::max(1, m / kPerCell), typical = typical_reach();
  if (typical > 0) cells = std::clamp(16 * wide * high / (typical * typical), 1.0, cells);
  gw = int32_t(std::clamp(std::lround(std::sqrt(cells * wide / high)), 1l, long(cells)));
  gh = int32_t(std::clamp(std::lround(cells / gw), 1l, long(cells)));
  gx = x0, gy = y0;
  cw = (x1 - x0) / gw + 1, ch = (y1 - y0) / gh + 1;  // so that every cell index is in range
  int32_t ncells = gw * gh;
  std::memset(cell, 0, sizeof(int32_t) * (ncells + 1));
  for (int k = 1; k <= m; ++k) ++cell[cell_of(k) + 1];
  for (int c = 0; c < ncells; ++c) cell[c + 1] += cell[c];
  for (int k = 1; k <= m; ++k) order[cell[cell_of(k)]++] = int16_t(k);
  for (int c = ncells; c > 0; --c) cell[c] = cell[c - 1];  // back to the starts
  cell[0] = 0;
  for (int i = 0; i < m; ++i) tx[i] = xx[order[i]], ty[i] = yy[order[i]];
}

// Marks in bitset row j the targets that agent j reaches. Row by row of the
// grid, only the cells that the reach circle can touch are tested, and a run
// of cells wholly inside it is taken without a test.
template <class Kernel>
[[gnu::always_inline]] inline void mark_agent(int j) {
  if (m <= 64) return mark_span<Kernel>(j, 0, m);  // one kernel call beats any index
  if (rect_within(j, gx, gx + gw * cw - 1, gy, gy + gh * ch - 1)) {
    set_range(j, 0, m);
    ca[j] = m;
    return;
  }
  // Cell bounds are found by truncating non-negative quotients. The outer
  // radius exceeds the reach by a margin far above any double rounding here.
  const double outer = std::sqrt(hi[j]) * (1 + 0x1p-20) + 2, outer2 = outer * outer;
  const double qx = px[j] - double(gx), qy = py[j] - double(gy);
  const double per_w = 1.0 / double(cw), per_h = 1.0 / double(ch);
  if (qy + outer < 0 || qy - outer >= double(gh) * double(ch)) return;
  int32_t r0 = int32_t(std::max((qy - outer) * per_h, 0.0));
  int32_t r1 = int32_t(std::min((qy + outer) * per_h, gh - 1.0));
  for (int32_t row = r0; row <= r1; ++row) {
    double low = double(row) * double(ch), top = low + double(ch - 1);
    double near = std::max(std::max(low - qy, qy - top), 0.0);
    double half = std::sqrt(std::max(outer2 - near * near, 0.0)) + outer * 0x1p-20 + 2;
    double right = (qx + half) * per_w;
    if (right < 0) continue;
    int32_t c0 = int32_t(std::max((qx - half) * per_w, 0.0));
    int32_t c1 = int32_t(std::min(right, gw - 1.0));
    if (c0 > c1) continue;
    const int32_t *start = cell + row * gw;
    // Cells wholly within the chord at the far edge of the row band: the
    // rectangle they make is inside when its farthest corner is, which one
    // exact test decides. Only worth it for runs of a few cells.
    double far = std::max(qy - low, top - qy);
    double inner2 = lo[j] - far * far;
    int32_t i0 = c1 + 1, i1 = c1;
    if (inner2 > 2.25 * double(cw) * double(cw)) {
      double in = std::sqrt(inner2);
      i0 = std::max(c0, int32_t(std::max((qx - in) * per_w, 0.0)) + 1);
      double last = (qx + in) * per_w;
      i1 = last < 1 ? -1 : std::min(c1, int32_t(last) - 1);
      if (i0 <= i1 && !rect_within(j, gx + i0 * cw, gx + (i1 + 1) * cw - 1, gy + row * ch,
                                   gy + (row + 1) * ch - 1))
        i0 = c1 + 1, i1 = c1;
    }
    if (i0 > i1) {
      mark_span<Kernel>(j, start[c0], start[c1 + 1]);
      continue;
    }
    mark_span<Kernel>(j, start[c0], start[i0]);
    if (start[i1 + 1] > start[i0]) {
      set_range(j, start[i0], start[i1 + 1]);
      ca[j] += start[i1 + 1] - start[i0];
    }
    mark_span<Kernel>(j, start[i1 + 1], start[c1 + 1]);
  }
}

// Fills every row: as a bitset first, turned into a list when short.
template <class Kernel>
[[gnu::always_inline]] inline void mark_rows() {
  for (int j = 1; j <= n; ++j) {
    ca[j] = 0;
    for (int w = used0[j]; w <= used1[j]; ++w) bits[j][w] = 0;  // an earlier bitset row
    used0[j] = kWords, used1[j] = -1;
    if (m > 0) mark_agent<Kernel>(j);
    if (ca[j] <= list_cap) to_list(j);
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx2,popcnt")]] static void mark_rows_avx2() { mark_rows<Avx2>(); }
static void mark_rows_sse2() { mark_rows<Sse2>(); }
using Marking = void (*)();
static Marking pick_marking() {
  __builtin_cpu_init();  // this runs among the static initialisers
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") ? mark_rows_avx2
                                                                            : mark_rows_sse2;
}
static const Marking mark_all = pick_marking();
#else
static void mark_all() { mark_rows<Plain>(); }
#endif

void build() {
  set_thresholds();
  index_targets();
  nw = (m + 63) / 64;
  list_cap = 4 * nw;
  mark_all();
}
