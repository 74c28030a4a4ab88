// Build stage: the target grid and one candidate row per agent. A scenario
// of more than kWhole targets gets a sorted grid of about kPerCell targets a
// cell; each agent tests only the grid rows and cells that its reach circle
// can touch, takes a run of cells wholly inside at once, and tests the rest
// by the double test of reach.h, several targets at a time, settling its
// band of doubt exactly. A smaller scenario tests each agent against all
// targets in one kernel call, its row one word.
#include <algorithm>
#include <bit>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "solver.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "reach.h"
#include "tables.h"

// Inlined into each instruction-set version of the marking loop.
#define FORCE_INLINE [[gnu::always_inline]] static inline

// ---- bounding box and thresholds -------------------------------------------

static void empty_box() { bx0 = by0 = INT32_MAX, bx1 = by1 = INT32_MIN; }

// Inlined, so that the small scenarios pay for no call.
FORCE_INLINE void bound_targets() {
  empty_box();
  for (int k = 1; k <= m; ++k) {
    bx0 = std::min<int64_t>(bx0, xx[k]), bx1 = std::max<int64_t>(bx1, xx[k]);
    by0 = std::min<int64_t>(by0, yy[k]), by1 = std::max<int64_t>(by1, yy[k]);
  }
}

// Agent j as the double tests see it, held in locals, as the row writes
// could alias the tables for the compiler: its position and its band.
struct AgentDoubles {
  double qx, qy;
  Band band;
};

// Agent j's values, once the box is known.
FORCE_INLINE AgentDoubles agent_at(const Window &w, int j) {
  return {double(x[j]), double(y[j]), band_of(radius(j), narrow_agent(w, j))};
}

// A position relative to the box's corner as two wrapped 16-bit halves.
static int32_t pack16(int64_t px_, int64_t py_) {
  return int32_t(uint32_t(uint16_t(px_ - bx0)) | uint32_t(uint16_t(py_ - by0)) << 16);
}

// Agent j's px, py, band_lo, band_hi and reach2, and its 16-bit values when
// near.
static void set_threshold(const Window &w, const Window &near, int j) {
  AgentDoubles g = agent_at(w, j);
  uint64_t r = radius(j);
  px[j] = g.qx, py[j] = g.qy, band_lo[j] = g.band.lo, band_hi[j] = g.band.hi;
  reach2[j] = squared(r);
  near16[j] = pack16(x[j], y[j]);
  reach16[j] = narrow_agent(near, j) ? near_reach2(r) : -1;
}

void set_thresholds() {
  assert(n >= 0 && n <= kMaxCount && m >= 0 && m <= kMaxCount);
  bound_targets();
  const Window w = narrow_window(), near = near_window();
  for (int j = 1; j <= n; ++j) set_threshold(w, near, j);
}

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

// ---- distance kernel: which of up to 64 targets pass the double test ----
// Bit i of within(...) is set when target i of (fx, fy) passes the double
// test of (qx, qy) against `bound`. It reads fx and fy up to the next
// multiple of 4, which the padding of tx and ty allows. Each instruction set
// has its kernel in a type of its own, so that the whole marking loop is
// compiled once for each, with the kernel and the bit counts inlined.

FORCE_INLINE uint64_t low_bits(uint64_t mask, int len) {
  return len < 64 ? mask & ((uint64_t(1) << len) - 1) : mask;
}

// near(...) does the same for a near agent on the 16-bit positions: bit i
// set when target i of p lies within the squared reach `limit` of `a`. It
// reads p up to the next multiple of 8, which the padding of pair16 allows.
struct Plain {
  [[gnu::always_inline]] static uint64_t within(const double *fx, const double *fy, int len,
                                                double qx, double qy, double bound) {
    uint64_t mask = 0;
    for (int i = 0; i < len; ++i) {
      bool in;
      double_within(fx[i], fy[i], qx, qy, bound, in);
      mask |= uint64_t(in) << i;
    }
    return mask;
  }
  [[gnu::always_inline]] static uint64_t near(const int32_t *p, int len, int32_t a, int32_t limit) {
    uint64_t mask = 0;
    for (int i = 0; i < len; ++i) {
      int32_t dx = int16_t(uint16_t(p[i]) - uint16_t(a));
      int32_t dy = int16_t(uint16_t(p[i] >> 16) - uint16_t(a >> 16));
      mask |= uint64_t(dx * dx + dy * dy <= limit) << i;
    }
    return mask;
  }
};

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// SSE2 is part of every x86-64; AVX2 is used where the processor has it.
struct Sse2 {
  [[gnu::always_inline]] static uint64_t within(const double *fx, const double *fy, int len,
                                                double qx, double qy, double bound) {
    __m128d cx = _mm_set1_pd(qx), cy = _mm_set1_pd(qy), cb = _mm_set1_pd(bound);
    uint64_t mask = 0;
    for (int i = 0; i < len; i += 2) {
      __m128i in;
      double_within(_mm_loadu_pd(fx + i), _mm_loadu_pd(fy + i), cx, cy, cb, in);
      mask |= uint64_t(_mm_movemask_pd(_mm_castsi128_pd(in))) << i;
    }
    return low_bits(mask, len);
  }
  [[gnu::always_inline]] static uint64_t near(const int32_t *p, int len, int32_t a, int32_t limit) {
    __m128i at = _mm_set1_epi32(a), bound = _mm_set1_epi32(limit);
    uint64_t mask = 0;
    for (int i = 0; i < len; i += 4) {
      __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)), at);
      __m128i beyond = _mm_cmpgt_epi32(_mm_madd_epi16(d, d), bound);
      mask |= uint64_t(~_mm_movemask_ps(_mm_castsi128_ps(beyond)) & 0xf) << i;
    }
    return low_bits(mask, len);
  }
};

struct Avx2 {
  [[gnu::target("avx2")]] static uint64_t within(const double *fx, const double *fy, int len,
                                                 double qx, double qy, double bound) {
    __m256d cx = _mm256_set1_pd(qx), cy = _mm256_set1_pd(qy), cb = _mm256_set1_pd(bound);
    uint64_t mask = 0;
    for (int i = 0; i < len; i += 4) {
      __m256i in;
      double_within(_mm256_loadu_pd(fx + i), _mm256_loadu_pd(fy + i), cx, cy, cb, in);
      mask |= uint64_t(_mm256_movemask_pd(_mm256_castsi256_pd(in))) << i;
    }
    return low_bits(mask, len);
  }
  [[gnu::target("avx2")]] static uint64_t near(const int32_t *p, int len, int32_t a,
                                               int32_t limit) {
    __m256i at = _mm256_set1_epi32(a), bound = _mm256_set1_epi32(limit);
    uint64_t mask = 0;
    for (int i = 0; i < len; i += 8) {
      __m256i d =
          _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + i)), at);
      __m256i beyond = _mm256_cmpgt_epi32(_mm256_madd_epi16(d, d), bound);
      mask |= uint64_t(~_mm256_movemask_ps(_mm256_castsi256_ps(beyond)) & 0xff) << i;
    }
    return low_bits(mask, len);
  }
};
#endif

// Agent j's values from the tables that set_thresholds wrote.
FORCE_INLINE AgentDoubles agent_of(int j) { return {px[j], py[j], {band_lo[j], band_hi[j]}}; }

// The bits of `band`, targets b + i in the band of doubt, that agent j
// reaches by the exact test; ex and ey hold the exact positions in the order
// of tx and ty. The outcome sets a bit without a branch: in the worst
// scenarios every pair is in the band, reachable or not at random. Out of
// line: it is rare, and its 128-bit values would crowd the registers of the
// loops that call it.
[[gnu::noinline]] static uint64_t settle_band(int j, int b, uint64_t band, const int32_t *ex,
                                              const int32_t *ey) {
  const int64_t ax = x[j], ay = y[j];
  const u128 r2 = squared(radius(j));
  uint64_t sure = 0;
  COUNT_WORK(4 * std::popcount(band));
  for (; band; band &= band - 1) {
    int i = std::countr_zero(band);
    sure |= uint64_t(exact_within(magnitude(ax - ex[b + i]), magnitude(ay - ey[b + i]), r2)) << i;
  }
  return sure;
}

// Bit i set for each target b + i, i < len <= 64, that agent j (values g)
// reaches, among those of `keep`: the sure ones by the double test against
// band.lo, those of the band of doubt exactly.
template <class Isa>
[[gnu::always_inline]] inline uint64_t reached_word(const AgentDoubles &g, int j, int b, int len,
                                                    uint64_t keep = ~uint64_t(0),
                                                    const int32_t *ex = ix,
                                                    const int32_t *ey = iy) {
  uint64_t sure = Isa::within(tx + b, ty + b, len, g.qx, g.qy, g.band.lo) & keep;
  COUNT_WORK((len + 3) & ~3);
  if (g.band.hi == g.band.lo) return sure;
  COUNT_WORK((len + 3) & ~3);
  uint64_t band = Isa::within(tx + b, ty + b, len, g.qx, g.qy, g.band.hi) & keep & ~sure;
  return band ? sure | settle_band(j, b, band, ex, ey) : sure;
}

// The same for a near agent of a sorted grid, in 16-bit lanes, exactly.
template <class Isa>
[[gnu::always_inline]] inline uint64_t reached_word_near(int j, int b, int len) {
  COUNT_WORK((len + 7) & ~7);
  return Isa::near(pair16 + b, len, near16[j], reach16[j]);
}

// Marks in row j the targets of grid positions [b, e) that agent j reaches:
// in 16-bit lanes when it is near, which set_thresholds decided once.
template <class Isa>
[[gnu::always_inline]] inline void mark_span(int j, int b, int e) {
  const AgentDoubles g = agent_of(j);
  const bool near = reach16[j] >= 0;
  int32_t count = 0;
  for (; b < e; b += 64) {
    int len = std::min(e - b, 64);
    uint64_t sure = near ? reached_word_near<Isa>(j, b, len) : reached_word<Isa>(g, j, b, len);
    if (sure) {
      set_mask(j, b, sure);
      count += std::popcount(sure);
    }
  }
  ca[j] += count;
}

// Takes grid positions [b, e) into row j without a test.
FORCE_INLINE void take_span(int j, int b, int e) {
  if (b >= e) return;
  COUNT_WORK(((e - b) >> 6) + 1);
  set_range(j, b, e);
  ca[j] += e - b;
}

// Whether the whole rectangle [X0, X1] x [Y0, Y1] lies within agent j's
// reach, exactly: its farthest corner does. The bounds lie within 2^33 of
// the agent, so the differences fit in 64 bits.
FORCE_INLINE bool rect_within(int j, int64_t X0, int64_t X1, int64_t Y0, int64_t Y1) {
  uint64_t fx = std::max(magnitude(X0 - x[j]), magnitude(X1 - x[j]));
  uint64_t fy = std::max(magnitude(Y0 - y[j]), magnitude(Y1 - y[j]));
  return exact_within(fx, fy, reach2[j]);
}

// ---- the grid ----------------------------------------------------------------

// Cell of target k (input number).
// Offsets and sides are below 2^33, and floor(a / b) of such integers is
// exact in double: a non-integer quotient lies at least 1 / b from an integer,
// and the rounding moves it by less, as a < 2^53. A division in double costs
// less than one of 64-bit integers.
static int32_t cell_of(int k) {
  double row = std::floor(double(yy[k] - gy) / double(ch));
  double col = std::floor(double(xx[k] - gx) / double(cw));
  return int32_t(std::clamp(row, 0.0, double(gh - 1))) * gw +
         int32_t(std::clamp(col, 0.0, double(gw - 1)));
}

// Median reach over all agents: cells sized from it suit most of them, and
// a few odd agents (the first ones, say) cannot mislead it.
static double typical_reach() {
  assert(n > 0);  // scenarios without agents get no grid to size
  for (int j = 1; j <= n; ++j) median_scratch[j - 1] = band_lo[j];
  std::nth_element(median_scratch, median_scratch + n / 2, median_scratch + n);
  return std::sqrt(median_scratch[n / 2]);
}

// Grid shape: about kPerCell targets a cell, of about square shape, but
// rows not much lower than a quarter of a typical reach, so that a reach
// circle spans few rows (a row costs a fixed overhead, a narrow cell does
// not). Never narrower than one unit. The box sides are at most 2^32, so
// every double here is far inside the range of the integers it becomes.
static void size_grid() {
  double wide = double(bx1 - bx0 + 1), high = double(by1 - by0 + 1);
  double cells = std::max(1, m / kPerCell), typical = typical_reach();
  double rows = std::clamp(std::round(std::sqrt(cells * high / wide)), 1.0, cells);
  if (typical > 0) rows = std::min(rows, std::max(1.0, std::round(4 * high / typical)));
  gh = int32_t(rows);
  gw = int32_t(std::clamp(std::round(cells / rows), 1.0, std::min(cells, wide)));
  gx = bx0, gy = by0;
  cw = (bx1 - bx0) / gw + 1, ch = (by1 - by0) / gh + 1;  // so that every cell index is in range
  per_cw = 1.0 / double(cw), per_ch = 1.0 / double(ch);
}

// The targets in input order, for the kernel; the exact positions stay
// where they are, in xx and yy. Counting down, it stays a plain loop: on the
// few targets of a scenario tested whole, vector set-up costs more than it
// saves.
static void place_in_input_order() {
  for (int k = m; k > 0; --k) order[k - 1] = int16_t(k), tx[k - 1] = xx[k], ty[k - 1] = yy[k];
}

// A call of its own, so that no targets cost no registers.
[[gnu::noinline]] static void bound_and_place() {
  bound_targets();
  place_in_input_order();
}

// The grid of a scenario tested whole: one cell, in input order.
static void whole_grid() {
  if (m > 0)
    bound_and_place();
  else
    empty_box();
  gw = gh = 1;
  gx = m > 0 ? bx0 : 0, gy = m > 0 ? by0 : 0;
  cw = m > 0 ? bx1 - bx0 + 1 : 1, ch = m > 0 ? by1 - by0 + 1 : 1;
  cell[0] = 0, cell[1] = m;
}

// Sorts grid positions [b, e) of one cell by x, when it holds a few
// targets, as cells along a line do: O(1) a target. A crowded cell, of a
// cluster, keeps the input order, at no cost.
static void sort_cell(int b, int e) {
  if (e - b > 8) return;
  for (int i = b + 1; i < e; ++i)
    for (int k = i; k > b && xx[order[k - 1]] > xx[order[k]]; --k)
      std::swap(order[k - 1], order[k]);
}

// Sorts the targets by cell, cell rows bottom up and cells left to right
// within a row, so that any run of cells within one row is one run of grid
// positions; and by x within a cell of a few, so that the targets of a grid
// row along a line, and a reach along it, are runs of positions too.
static void sort_targets() {
  int32_t ncells = gw * gh;
  assert(ncells <= kCells);
  std::memset(cell, 0, sizeof(int32_t) * (ncells + 1));
  for (int k = 1; k <= m; ++k) target_cell[k] = cell_of(k), ++cell[target_cell[k] + 1];
  for (int c = 0; c < ncells; ++c) cell[c + 1] += cell[c];
  for (int k = 1; k <= m; ++k) order[cell[target_cell[k]]++] = int16_t(k);
  for (int c = ncells; c > 0; --c) cell[c] = cell[c - 1];  // back to the starts
  cell[0] = 0;
  for (int c = 0; c < ncells; ++c) sort_cell(cell[c], cell[c + 1]);
}

// Grid positions of the targets as doubles for the kernel and as integers
// for the exact test.
static void place_targets() {
  for (int i = 0; i < m; ++i) {
    tx[i] = ix[i] = xx[order[i]];
    ty[i] = iy[i] = yy[order[i]];
    pair16[i] = pack16(xx[order[i]], yy[order[i]]);
  }
}

static void index_targets() {
  size_grid();
  sort_targets();
  place_targets();
}

// ---- one agent's row ------------------------------------------------------------

// floor(v * per_size) as a cell index, clamped to [-1, count] in double
// before it becomes an integer, so that the conversion is defined for any v.
// At an exact multiple of the size the rounded product may fall one cell
// short; every bound computed with it has a margin of 2 units or more.
FORCE_INLINE int32_t index_at(double v, double per_size, int32_t count) {
  return int32_t(std::clamp(std::floor(v * per_size), -1.0, double(count)));
}

// A run of cells [first, last] within one grid row; empty when first > last.
struct Run {
  int32_t first, last;
};

// The agent's position relative to the grid origin and a radius that
// exceeds its reach by far more than any rounding of the doubles below.
struct Probe {
  double qx, qy, outer;
};

FORCE_INLINE Probe probe_of(int j) {
  return {px[j] - double(gx), py[j] - double(gy), std::sqrt(band_hi[j]) * (1 + 0x1p-20) + 2};
}

// Grid rows that the outer circle touches.
FORCE_INLINE Run rows_touched(const Probe &p) {
  double per_h = per_ch;
  int32_t r0 = index_at(p.qy - p.outer, per_h, gh), r1 = index_at(p.qy + p.outer, per_h, gh);
  return {std::max(r0, 0), std::min(r1, gh - 1)};
}

// Cells of grid row `row` that the outer circle touches: those within its
// chord across the row band, widened by the margin.
FORCE_INLINE Run cells_touched(const Probe &p, int32_t row) {
  double low = double(row) * double(ch), top = low + double(ch - 1);
  double near = std::max(std::max(low - p.qy, p.qy - top), 0.0);
  double half = std::sqrt(std::max(p.outer * p.outer - near * near, 0.0)) + p.outer * 0x1p-20 + 2;
  double per_w = per_cw;
  int32_t c0 = index_at(p.qx - half, per_w, gw), c1 = index_at(p.qx + half, per_w, gw);
  return {std::max(c0, 0), std::min(c1, gw - 1)};
}

// Cells of `touched` wholly within agent j's reach: those within the chord
// at the far edge of the row band, found in double and then confirmed by one
// exact test of the rectangle they make. Worth it only for a chord of a few
// cells or more.
FORCE_INLINE Run cells_inside(int j, const Probe &p, int32_t row, Run touched) {
  double low = double(row) * double(ch), top = low + double(ch - 1);
  double far = std::max(p.qy - low, top - p.qy);
  double inner2 = band_lo[j] - far * far;
  Run none = {touched.last + 1, touched.last};
  if (!(inner2 > 2.25 * double(cw) * double(cw))) return none;
  double in = std::sqrt(inner2), per_w = per_cw;
  Run inside = {std::max(touched.first, index_at(p.qx - in, per_w, gw) + 1),
                std::min(touched.last, index_at(p.qx + in, per_w, gw) - 1)};
  if (inside.first > inside.last) return none;
  bool sure = rect_within(j, gx + inside.first * cw, gx + (inside.last + 1) * cw - 1, gy + row * ch,
                          gy + (row + 1) * ch - 1);
  return sure ? inside : none;
}

// Marks in row j the targets of one grid row: the cells touched, with a run
// of cells wholly inside taken without a test.
template <class Isa>
[[gnu::always_inline]] inline void mark_grid_row(int j, const Probe &p, int32_t row) {
  Run touched = cells_touched(p, row);
  if (touched.first > touched.last) return;
  Run inside = cells_inside(j, p, row, touched);
  const int32_t *start = cell + row * gw;
  if (inside.first > inside.last)
    return mark_span<Isa>(j, start[touched.first], start[touched.last + 1]);
  mark_span<Isa>(j, start[touched.first], start[inside.first]);
  take_span(j, start[inside.first], start[inside.last + 1]);
  mark_span<Isa>(j, start[inside.last + 1], start[touched.last + 1]);
}

// A grid row costs about as much as testing this many targets at once.
constexpr int32_t kRowCost = 48;
constexpr int32_t kRowCost16 = 8 * kRowCost;  // in 16-bit lanes, eight a step

// Marks in bitset row j the targets that agent j reaches: all at once when
// the grid lies within the reach; else the targets of the grid rows that the
// reach circle can touch, row by row, or as one run when those rows hold too
// few targets for the walk to pay.
template <class Isa>
[[gnu::always_inline]] inline void mark_agent(int j) {
  if (rect_within(j, bx0, bx1, by0, by1)) return take_span(j, 0, m);
  if (gw * gh == 1) return mark_span<Isa>(j, 0, m);
  Probe p = probe_of(j);
  Run rows = rows_touched(p);
  if (rows.first > rows.last) return;
  int32_t b = cell[rows.first * gw], e = cell[(rows.last + 1) * gw];
  int32_t row_cost = reach16[j] >= 0 ? kRowCost16 : kRowCost;
  if ((rows.last - rows.first + 1) * row_cost >= e - b) return mark_span<Isa>(j, b, e);
  COUNT_WORK((rows.last - rows.first + 1) * row_cost);
  for (int32_t row = rows.first; row <= rows.last; ++row) mark_grid_row<Isa>(j, p, row);
}

// Empties row j, clearing only the bitset words it used.
FORCE_INLINE void clear_row(int j) {
  ca[j] = 0;
  for (int w = used0[j]; w <= used1[j]; ++w) bits[j][w] = 0;
  used0[j] = kWords, used1[j] = -1;
}

// Row j of a one-word scenario, a bitset even when empty: word 0 is written
// whatever it held, so only a row left by a larger scenario needs clearing.
FORCE_INLINE void write_word_row(int j, uint64_t word) {
  if (used1[j] > 0) [[unlikely]]
    clear_row(j);
  bits[j][0] = word, used0[j] = used1[j] = 0;
  ca[j] = std::popcount(word);
}

// Every row of a scenario of at most kWhole targets: one kernel call per
// agent, as any shortcut costs more than it saves; the thresholds are
// worked out on the way and not kept. With kSpan > 0 (and m <= kSpan), the
// kernel runs over kSpan targets, a loop of fixed length, and the word is
// cut to m: the positions past m are an earlier scenario's.
template <class Isa, int kSpan>
[[gnu::always_inline]] inline void mark_whole_rows() {
  static_assert(kSpan % 4 == 0 && kSpan <= kMaxCount + 4);  // within the padding of tx and ty
  const uint64_t keep = low_bits(~uint64_t(0), m);
  const Window w = narrow_window();
  for (int j = 1; j <= n; ++j) {
    AgentDoubles g = agent_at(w, j);
    write_word_row(j, reached_word<Isa>(g, j, 0, kSpan > 0 ? kSpan : m, keep, xx + 1, yy + 1));
  }
}

// Every row of a scenario of at most kWhole targets.
template <class Isa>
[[gnu::always_inline]] inline void mark_whole() {
  if (m <= 8) return mark_whole_rows<Isa, 8>();
  mark_whole_rows<Isa, 0>();
}

// Fills every row of a gridded scenario.
template <class Isa>
[[gnu::always_inline]] inline void mark_rows() {
  for (int j = 1; j <= n; ++j) {
    clear_row(j);
    mark_agent<Isa>(j);
  }
}

// The marking of each instruction set: for a scenario tested whole, and for
// a sorted grid, each a function of its own, so that the small one keeps its
// values in registers.
struct Marking {
  void (*whole)();
  void (*grid)();
};
static void whole_plain() { mark_whole<Plain>(); }
static void grid_plain() { mark_rows<Plain>(); }
static constexpr Marking kPlainMarking = {whole_plain, grid_plain};
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx2,popcnt")]] static void whole_avx2() { mark_whole<Avx2>(); }
[[gnu::target("avx2,popcnt")]] static void grid_avx2() { mark_rows<Avx2>(); }
static void whole_sse2() { mark_whole<Sse2>(); }
static void grid_sse2() { mark_rows<Sse2>(); }
static constexpr Marking kAvx2Marking = {whole_avx2, grid_avx2};
static constexpr Marking kSse2Marking = {whole_sse2, grid_sse2};
static bool has_avx2() {
  __builtin_cpu_init();  // this runs among the static initialisers
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}
static Marking fastest() { return has_avx2() ? kAvx2Marking : kSse2Marking; }
#else
static Marking fastest() { return kPlainMarking; }
#endif
static Marking marking = fastest();

bool choose_kernel(Kernel kernel) {
  switch (kernel) {
    case Kernel::kFastest:
      marking = fastest();
      return true;
    case Kernel::kPlain:
      marking = kPlainMarking;
      return true;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    case Kernel::kSse2:
      marking = kSse2Marking;
      return true;
    case Kernel::kAvx2:
      if (!has_avx2()) return false;
      marking = kAvx2Marking;
      return true;
#endif
    default:
      return false;
  }
}

[[gnu::noinline]] static void clear_rows() {
  for (int j = 1; j <= n; ++j) clear_row(j);
}

// A scenario without agents or without targets has no pair: empty rows and
// a grid of one cell, at the least cost, as batches of them are common.
[[gnu::noinline]] static void build_without_pairs() {
  whole_grid();
  if (n > 0) clear_rows();  // a call of its own, so that no agents cost no registers
}

// A scenario of more than kWhole targets, and agents.
[[gnu::noinline]] static void build_grid() {
  set_thresholds();
  index_targets();
  marking.grid();
}

// A scenario of at most kWhole targets, and agents; the marking works out
// each agent's thresholds on the way and keeps none.
[[gnu::noinline]] static void build_whole() {
  whole_grid();
  marking.whole();
}

// Each kind of scenario has a function of its own, so that this one is a
// plain branch, and the cheap kinds (batches of empty scenarios are common)
// pay for no registers that the others need.
void build() {
  assert(n >= 0 && n <= kMaxCount && m >= 0 && m <= kMaxCount);
  nw = (m + 63) >> 6;  // m >= 0
  assert(nw <= kWords);
#ifdef REACHMATCH_WORK
  floor_pairs += uint64_t(n) * uint64_t(m);
  work_done += uint64_t(n + m);  // reading and writing them
#endif
  if (n == 0 || m == 0) return build_without_pairs();
  if (m <= kWhole) return build_whole();
  build_grid();
}
