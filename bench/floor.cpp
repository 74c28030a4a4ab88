// The floor probe: reads the same stream with the program's own reader,
// tests every agent-target pair exactly and writes the number of reachable
// pairs as each scenario's count, so that no test can be skipped or dropped
// by the compiler. Whatever reachmatch spends beyond this is the price of its
// index and of the assignment. It shares nothing with the solver but the
// input tables: its reach test is its own. With the argument --plain it
// uses no AVX2 kernel of its own.
//
// An agent whose every coordinate difference from a target fits in 16 bits
// is tested in 32-bit integer lanes: a squared distance is at most
// 2 * 32767^2 < 2^31, and the squared reach clamped at 2^31 - 1 decides the
// same. The others go to double lanes, exact where every square stays below
// 2^53, and elsewhere with a margin around the reach whose thin band a
// 128-bit test decides.
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define FLOOR_AVX2 1
#endif

#include "console.h"
#include "tables.h"

__extension__ typedef unsigned __int128 wide_t;

constexpr int32_t kShort = 32767;  // largest coordinate difference of a 16-bit lane

// Targets as 16-bit x, y pairs from the corner of their box, for agents
// near the box; as doubles in input order for the others.
static int16_t pairs16[2 * kCap];
static double dx0[kCap], dy0[kCap];
static int32_t box_x0, box_x1, box_y0, box_y1;

static uint64_t magnitude(int64_t v) { return v < 0 ? uint64_t(-v) : uint64_t(v); }

// |t * s[j]| <= 2^62.
static uint64_t radius(int32_t j) { return magnitude(t) * magnitude(s[j]); }

static bool reach_exact(int32_t j, int32_t k) {
  uint64_t ex = magnitude(int64_t(x[j]) - xx[k]), ey = magnitude(int64_t(y[j]) - yy[k]);
  uint64_t r = radius(j);
  return wide_t(ex) * ex + wide_t(ey) * ey <= wide_t(r) * r;
}

static void bound_box() {
  box_x0 = box_y0 = INT32_MAX, box_x1 = box_y1 = INT32_MIN;
  for (int k = 1; k <= m; ++k) {
    box_x0 = xx[k] < box_x0 ? xx[k] : box_x0, box_x1 = xx[k] > box_x1 ? xx[k] : box_x1;
    box_y0 = yy[k] < box_y0 ? yy[k] : box_y0, box_y1 = yy[k] > box_y1 ? yy[k] : box_y1;
  }
}

// Whether every coordinate difference of agent j from a target is at most
// `limit` in magnitude.
static bool within_window(int32_t j, int64_t limit) {
  return int64_t(x[j]) >= int64_t(box_x1) - limit && int64_t(x[j]) <= int64_t(box_x0) + limit &&
         int64_t(y[j]) >= int64_t(box_y1) - limit && int64_t(y[j]) <= int64_t(box_y0) + limit;
}

// A point's offset from the box corner; exact for the points near the box.
static int16_t short_x(int32_t v) { return int16_t(int64_t(v) - box_x0); }
static int16_t short_y(int32_t v) { return int16_t(int64_t(v) - box_y0); }

// ---- 32-bit lanes ------------------------------------------------------------

// Targets from `from` on within the clamped squared reach r2 of (qx, qy).
// The loop vectorises, the differences in 16 bits (where they fit) and
// their squares widened.
static int32_t count_short_plain(int from, int16_t qx, int16_t qy, int32_t r2) {
  int32_t within = 0;
  for (int k = from; k < m; ++k) {
    auto dx = int16_t(pairs16[2 * k] - qx), dy = int16_t(pairs16[2 * k + 1] - qy);
    within += int32_t(dx) * dx + int32_t(dy) * dy <= r2;
  }
  return within;
}

static int32_t count_short_all(int16_t qx, int16_t qy, int32_t r2) {
  return count_short_plain(0, qx, qy, r2);
}

#ifdef FLOOR_AVX2
// Eight pairs a step: a 16-bit subtraction (exact, as every difference fits)
// and one multiply-add give eight squared distances.
__attribute__((target("avx2"))) static int32_t count_short_avx2(int16_t qx, int16_t qy,
                                                                int32_t r2) {
  const __m256i vq = _mm256_set1_epi32(int32_t(uint16_t(qx) | uint32_t(uint16_t(qy)) << 16));
  const __m256i vr = _mm256_set1_epi32(r2);
  __m256i out0 = _mm256_setzero_si256(), out1 = _mm256_setzero_si256();
  const int whole = m & ~15;
  const auto *p = reinterpret_cast<const __m256i *>(pairs16);
  for (int k = 0; k < whole; k += 16, p += 2) {
    __m256i d0 = _mm256_sub_epi16(_mm256_loadu_si256(p), vq);
    __m256i d1 = _mm256_sub_epi16(_mm256_loadu_si256(p + 1), vq);
    out0 = _mm256_sub_epi32(out0, _mm256_cmpgt_epi32(_mm256_madd_epi16(d0, d0), vr));
    out1 = _mm256_sub_epi32(out1, _mm256_cmpgt_epi32(_mm256_madd_epi16(d1, d1), vr));
  }
  __m256i out = _mm256_add_epi32(out0, out1);
  __m128i half = _mm_add_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4e));
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0xb1));
  return whole - _mm_cvtsi128_si32(half) + count_short_plain(whole, qx, qy, r2);
}
#endif

static int32_t (*count_short)(int16_t, int16_t, int32_t) = count_short_all;

// The AVX2 lanes where the processor has them, unless the plain ones are
// asked for (to check them against the others).
static void choose_lanes(bool plain) {
#ifdef FLOOR_AVX2
  if (!plain && __builtin_cpu_supports("avx2")) count_short = count_short_avx2;
#else
  (void)plain;
#endif
}

static int32_t pairs_short(int32_t j) {
  uint64_t r = radius(j);
  int32_t r2 = r <= 46340 ? int32_t(r * r) : INT32_MAX;
  return count_short(short_x(x[j]), short_y(y[j]), r2);
}

// ---- double lanes ------------------------------------------------------------

struct Counts {
  int64_t sure, maybe;  // squared distances at most below, at most above
};

// One pass over the targets for both bounds. The plain loop vectorises; the
// AVX2 clone is picked at run time where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
static Counts
count_double(double qx, double qy, double below, double above) {
  int64_t sure = 0, maybe = 0;  // 64 bits, as wide as a double lane
  for (int k = 1; k <= m; ++k) {
    double ex = dx0[k] - qx, ey = dy0[k] - qy, d = ex * ex + ey * ey;
    sure += d <= below;
    maybe += d <= above;
  }
  return {sure, maybe};
}

// Coordinates within 2^26 of every target keep every square below 2^53,
// exact in double, and the squared reach clamped at 2^53 with them. Further
// out the double squared distance and reach are each within 2^-51 of the
// true ones, so a margin of 2^-48 leaves only a thin band undecided.
static int32_t pairs_double(int32_t j) {
  constexpr uint64_t kExact = uint64_t(1) << 53;
  uint64_t r = radius(j);
  double qx = x[j], qy = y[j], below, above;
  if (within_window(j, (int64_t(1) << 26) - 1)) {
    below = above = double(r < (uint64_t(1) << 27) && r * r < kExact ? r * r : kExact);
  } else {
    double r2 = double(r) * double(r);
    below = r2 * (1 - 0x1p-48), above = r2 * (1 + 0x1p-48);
  }
  Counts c = count_double(qx, qy, below, above);
  if (c.maybe == c.sure) return int32_t(c.sure);
  int32_t within = int32_t(c.sure);
  for (int k = 1; k <= m; ++k) {
    double ex = dx0[k] - qx, ey = dy0[k] - qy, d = ex * ex + ey * ey;
    within += d > below && d <= above && reach_exact(j, k);
  }
  return within;
}

// ---- the scenario ------------------------------------------------------------

// Target doubles are filled once a scenario, by the first agent that needs them.
static bool doubles_ready;

static int32_t pairs_double_ready(int32_t j) {
  if (!doubles_ready)
    for (int k = 1; k <= m; ++k) dx0[k] = xx[k], dy0[k] = yy[k];
  doubles_ready = true;
  return pairs_double(j);
}

static int32_t count_pairs() {
  bound_box();
  doubles_ready = false;
  bool short_box = int64_t(box_x1) - box_x0 <= kShort && int64_t(box_y1) - box_y0 <= kShort;
  if (short_box)
    for (int k = 1; k <= m; ++k)
      pairs16[2 * k - 2] = short_x(xx[k]), pairs16[2 * k - 1] = short_y(yy[k]);
  int32_t pairs = 0;
  for (int j = 1; j <= n; ++j)
    pairs += short_box && within_window(j, kShort) ? pairs_short(j) : pairs_double_ready(j);
  return pairs;
}

int main(int argc, char **argv) {
  choose_lanes(argc > 1 && std::strcmp(argv[1], "--plain") == 0);
  open_console(0, 1, 2);
  int32_t count = read_scenario_count();
  for (int64_t i = 1; i <= count && read_scenario(int32_t(i)); ++i) {
    res = count_pairs();
    write_block(int32_t(i));
  }
  return close_console();
}
