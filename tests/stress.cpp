// Stress driver: many random scenarios solved back to back in one process,
// each by the solver and by an exact reference written from scratch here (a
// reach test in base-2^16 limbs, and its own assignment searches), so that a
// fault of the solver cannot repeat itself in the reference.
//
//   stress [--scenarios N] [--seed S]
//
// On the first disagreement, uncertified result or crash, the scenario goes to
// standard error in the program's input format, with the family that drew it;
// the exit status is then 1 (or the crash's signal).
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "points.h"
#include "solver.h"
#include "tables.h"

namespace stress {

constexpr int64_t kLow = INT32_MIN, kHigh = INT32_MAX;

[[noreturn]] void broken(const char *what) {
  std::fprintf(stderr, "stress: internal error: %s\n", what);
  std::abort();
}

// ============================ exact arithmetic ===============================
// Unsigned integers below 2^128 as eight base-2^16 limbs, least significant
// first. A limb product is below 2^32, and a column of a product sums at most
// eight of them plus a carry below 2^20, so no uint64_t intermediate can wrap.
// Anything that would not fit 128 bits stops the run instead of wrapping.
struct Limbs {
  uint64_t d[8];
};

Limbs limbs(uint64_t v) {
  Limbs r{};
  for (int i = 0; i < 4; ++i) r.d[i] = v >> (16 * i) & 0xffff;
  return r;
}

Limbs carry_out(const uint64_t *column, int columns) {
  Limbs r{};
  uint64_t carry = 0;
  for (int i = 0; i < columns; ++i) {
    uint64_t v = column[i] + carry;
    carry = v >> 16;
    if (i < 8)
      r.d[i] = v & 0xffff;
    else if (v & 0xffff)
      broken("limb overflow");
  }
  if (carry) broken("limb overflow");
  return r;
}

// Limbs up to the most significant non-zero one.
int used(const Limbs &p) {
  int k = 8;
  while (k > 0 && p.d[k - 1] == 0) --k;
  return k;
}

Limbs times(const Limbs &p, const Limbs &q) {
  uint64_t column[16] = {};
  int lp = used(p), lq = used(q);
  for (int i = 0; i < lp; ++i)
    for (int j = 0; j < lq; ++j) column[i + j] += p.d[i] * q.d[j];
  return carry_out(column, std::max(lp + lq, 8));
}

Limbs plus(const Limbs &p, const Limbs &q) {
  uint64_t column[8];
  for (int i = 0; i < 8; ++i) column[i] = p.d[i] + q.d[i];
  return carry_out(column, 8);
}

// -1, 0 or 1 as p is below, equal to or above q.
int compare(const Limbs &p, const Limbs &q) {
  for (int i = 7; i >= 0; --i)
    if (p.d[i] != q.d[i]) return p.d[i] < q.d[i] ? -1 : 1;
  return 0;
}

uint64_t magnitude(int64_t v) { return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v); }

// v^2 for v below 2^64: four limbs at most, so seven columns of at most four
// products each.
Limbs square(uint64_t v) {
  Limbs p = limbs(v);
  uint64_t column[8] = {};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) column[i + j] += p.d[i] * p.d[j];
  return carry_out(column, 8);
}

// Sign of dx^2 + dy^2 - r^2 for dx, dy, r below 2^63.
int side(uint64_t dx, uint64_t dy, uint64_t r) {
  return compare(plus(square(dx), square(dy)), square(r));
}

// |budget * speed|, at most 2^62.
uint64_t reach_of(int32_t budget, int32_t speed) { return magnitude(budget) * magnitude(speed); }

// Largest dy with dx^2 + dy^2 <= r^2, for dx <= r: a long double estimate
// settled by exact steps.
uint64_t rim(uint64_t dx, uint64_t r) {
  long double guess = std::sqrt((long double)(r - dx) * (long double)(r + dx));
  uint64_t dy = uint64_t(guess);
  while (side(dx, dy + 1, r) <= 0) ++dy;
  while (dy > 0 && side(dx, dy, r) > 0) --dy;
  return dy;
}

// Smallest r with r^2 >= dx^2 + dy^2: the least reach that takes (dx, dy).
uint64_t least_reach(uint64_t dx, uint64_t dy) {
  uint64_t r = uint64_t(std::hypot((long double)dx, (long double)dy));
  while (r > 0 && side(dx, dy, r - 1) <= 0) --r;
  while (side(dx, dy, r) > 0) ++r;
  return r;
}

// ============================ scenarios ======================================
struct Scenario {
  int32_t t = 1;
  std::vector<Agent> agents;
  std::vector<Target> targets;
};

bool fits(int64_t v) { return v >= kLow && v <= kHigh; }
int32_t clamp32(int64_t v) { return int32_t(std::clamp(v, kLow, kHigh)); }

struct Box {
  int64_t x0, x1, y0, y1;
};

// Random source of the families. `cap` bounds every count it draws: after a
// large scenario it is often lowered, so that the next one runs on the tables
// the large one left behind.
struct Gen {
  std::mt19937_64 rng;
  int64_t cap = kMaxCount;

  int64_t in(int64_t from, int64_t to_) {
    return std::uniform_int_distribution<int64_t>(from, to_)(rng);
  }
  double real(double from, double to_) {
    return std::uniform_real_distribution<double>(from, to_)(rng);
  }
  bool coin(double p = 0.5) { return std::bernoulli_distribution(p)(rng); }
  int64_t sign() { return coin() ? 1 : -1; }
  template <class T, size_t N>
  T pick(const T (&options)[N]) {
    return options[in(0, N - 1)];
  }
  // Mostly past the 64 targets from which the solver indexes a grid, now and
  // then up to the limit.
  int count() {
    int64_t roll = in(0, 399), v;
    if (roll == 0)
      v = in(301, kMaxCount);
    else if (roll < 300)
      v = in(65, 300);
    else
      v = in(0, 64);
    return int(std::min(v, cap));
  }
  // A width of 2^(b-1) to 2^b - 1 for b from 0 to 32: every scale alike.
  int64_t spread(int from_bits = 0, int to_bits = 32) {
    int64_t b = in(from_bits, to_bits);
    return b == 0 ? 0 : in(int64_t(1) << (b - 1), (int64_t(1) << b) - 1);
  }
  Box box(int64_t w, int64_t h) {
    int64_t x0 = in(kLow, kHigh - w), y0 = in(kLow, kHigh - h);
    return {x0, x0 + w, y0, y0 + h};
  }
  Target point(const Box &b) { return {int32_t(in(b.x0, b.x1)), int32_t(in(b.y0, b.y1))}; }
  // Budgets of every kind, zero and -2^31 included.
  int32_t budget() {
    switch (in(0, 9)) {
      case 0:
        return 0;
      case 1:
      case 2:
      case 3:
      case 4:
        return int32_t(sign());
      case 5:
      case 6:
        return int32_t(sign() * in(2, 1000));
      case 7:
      case 8:
        return int32_t(sign() * in(1, kHigh));
      default:
        return INT32_MIN;
    }
  }
  // A speed of magnitude v (at most 2^31) and random sign.
  int32_t signed_speed(uint64_t v) {
    if (v >= uint64_t(1) << 31) return coin() ? INT32_MIN : INT32_MAX;
    return int32_t(sign() * int64_t(v));
  }
  // A speed whose reach under `budget` is the largest not above r (or, with
  // `up`, the least not below r); any speed when the budget is zero.
  int32_t speed_for(int32_t budget, uint64_t r, bool up = false) {
    if (budget == 0) return int32_t(in(kLow, kHigh));
    uint64_t per = magnitude(budget), q = r / per;
    if (up && q * per < r) ++q;
    return signed_speed(q);
  }
};

// Appends up to `count` targets on or just inside agent p's reach circle, or
// one step outside it, within box b; points that leave it are skipped.
void add_rim(Scenario &sc, Gen &g, const Agent &p, int count, const Box &b) {
  uint64_t r = reach_of(sc.t, p.s), far = std::min<uint64_t>(r, uint64_t(1) << 33);
  for (int tries = 0, added = 0; tries < 4 * count && added < count; ++tries) {
    uint64_t dx = g.coin(0.1) ? g.pick({uint64_t(0), far}) : uint64_t(g.in(0, int64_t(far)));
    uint64_t dy = rim(dx, r) + (g.coin(0.4) ? 1 : 0);
    if (g.coin()) std::swap(dx, dy);
    if (dx > uint64_t(1) << 33 || dy > uint64_t(1) << 33) continue;
    int64_t qx = p.x + g.sign() * int64_t(dx), qy = p.y + g.sign() * int64_t(dy);
    if (qx < b.x0 || qx > b.x1 || qy < b.y0 || qy > b.y1) continue;
    sc.targets.push_back({int32_t(qx), int32_t(qy)});
    ++added;
  }
}

const Box kWhole = {kLow, kHigh, kLow, kHigh};

// Fills the targets up to `want` with rim points of random agents, then
// random points of b, and cuts them to exactly `want`.
// Adds `count` agents at random points of b, each with a reach of `base`
// times a random factor in [low, high).
void add_scattered_agents(Scenario &sc, Gen &g, const Box &b, int count, double base, double low,
                          double high) {
  for (int j = 0; j < count; ++j) {
    Target p = g.point(b);
    uint64_t reach = uint64_t(base * g.real(low, high));
    sc.agents.push_back({p.x, p.y, g.speed_for(sc.t, reach)});
  }
}

void fill_targets(Scenario &sc, Gen &g, size_t want, const Box &b, double rim_share) {
  for (int rounds = 0; sc.targets.size() < want && !sc.agents.empty() && rounds < 4 * int(want);
       ++rounds) {
    if (!g.coin(rim_share)) break;
    const Agent &p = sc.agents[g.in(0, int64_t(sc.agents.size()) - 1)];
    add_rim(sc, g, p, int(g.in(1, 4)), b);
  }
  while (sc.targets.size() < want) sc.targets.push_back(g.point(b));
  sc.targets.resize(want);
}

// ---- lattice points of circles ----
// Each point checked by this driver's own exact arithmetic.
Circle checked_circle(const int (&exps)[6]) {
  Circle c = lattice_circle(exps);
  for (auto [pa, pb] : c.points)
    if (side(magnitude(pa), magnitude(pb), uint64_t(c.radius)) != 0 ||
        pa * pa + pb * pb != c.radius * c.radius)
      broken("lattice point off its circle");
  return c;
}

// Radii: 5^2*13*17*29*37*41 = 243061325 (4860 points); 48612265, whose
// diameter is just above 2^26; 29641625, just below; and smaller ones to be
// scaled up.
std::vector<Circle> circles;

void make_circles() {
  const int table[][6] = {{2, 1, 1, 1, 1, 1},
                          {1, 1, 1, 1, 1, 1},
                          {3, 1, 1, 1, 1, 0},
                          {1, 1, 1, 1, 1, 0},
                          {1, 1, 0, 0, 0, 0}};
  for (const auto &exps : table) circles.push_back(checked_circle(exps));
  if (circles[0].radius != 243061325 || circles[0].points.size() != 4860)
    broken("circle of radius 243061325");
}

// A circle of the table scaled by k, with radius at most 2^30 and, when
// `wide`, diameter above 2^26.
struct Scaled {
  const Circle *base;
  int64_t k, radius;
};
Scaled scaled_circle(Gen &g, bool wide) {
  const Circle &c = circles[g.in(0, int64_t(circles.size()) - 1)];
  int64_t most = std::max<int64_t>(1, (int64_t(1) << 30) / c.radius);
  int64_t least = wide ? std::min(most, (int64_t(1) << 25) / c.radius + 1) : 1;
  int64_t k = g.coin(0.3) ? least : g.in(least, most);
  return {&c, k, c.radius * k};
}

// A budget dividing the radius, so that speeds give it exactly.
int32_t divisor_budget(Gen &g, const Scaled &c) {
  int64_t options[] = {1, 1, 5, 13, 65, c.k, 5 * c.k};
  int64_t d = g.pick(options);
  if (c.radius % d != 0 || d > kHigh) d = 1;
  return int32_t(g.sign() * d);
}

// ============================ families =======================================

Scenario uniform(Gen &g) {
  Scenario sc;
  int agents = g.count(), want = g.count();
  int64_t w = g.spread();
  Box b = g.box(w, g.coin() ? w : g.spread());
  sc.t = g.budget();
  double scale = double(std::max(b.x1 - b.x0, b.y1 - b.y0) + 1) * std::exp2(g.real(-10, 1));
  // A budget far above the reaches wanted would leave every speed 0: mostly
  // a smaller one then.
  if (sc.t != 0 && double(magnitude(sc.t)) > scale && g.coin(0.8))
    sc.t = int32_t(g.sign() * g.in(1, std::clamp<int64_t>(int64_t(scale / 16), 1, kHigh)));
  add_scattered_agents(sc, g, b, agents, scale, 0, 1.2);
  fill_targets(sc, g, want, b, 0);
  return sc;
}

// Coordinate spreads on both sides of 2^26, where the double distance stops
// being exact, with pairs at the reach and one step beyond.
Scenario spread_2_26(Gen &g) {
  constexpr int64_t k26 = int64_t(1) << 26;
  const int64_t widths[] = {k26 - 2, k26 - 1, k26, k26 + 1, 2 * k26 - 2, 2 * k26 - 1, 2 * k26};
  int64_t w = g.pick(widths), h = g.coin() ? w : g.in(0, w);
  if (g.coin()) std::swap(w, h);
  Box b = g.box(w, h);
  Scenario sc;
  sc.t = int32_t(g.sign() * (g.coin(0.75) ? 1 : 2));
  int agents = g.count(), want = g.count();
  for (int j = 0; j < agents; ++j) {
    Target p = g.point(b);
    sc.agents.push_back({p.x, p.y, g.speed_for(sc.t, uint64_t(g.in(w / 8, std::max(w, h) + 2)))});
  }
  // From one corner to the far side, as (0, 0) with reach 2^27 - 1 and
  // (2^27 - 2, 0).
  if (agents > 0 && g.coin()) {
    sc.agents[0] = {int32_t(b.x0), int32_t(b.y0), g.speed_for(sc.t, uint64_t(w + g.in(-1, 1)))};
    sc.targets.push_back({int32_t(b.x1), int32_t(b.y0)});
  }
  // Targets on the box's edges, so that it is the bounding box.
  sc.targets.push_back({int32_t(b.x0), int32_t(g.in(b.y0, b.y1))});
  sc.targets.push_back({int32_t(b.x1), int32_t(g.in(b.y0, b.y1))});
  sc.targets.push_back({int32_t(g.in(b.x0, b.x1)), int32_t(b.y0)});
  sc.targets.push_back({int32_t(g.in(b.x0, b.x1)), int32_t(b.y1)});
  fill_targets(sc, g, want, b, 0.9);
  return sc;
}

const int64_t kSpots[] = {kLow, kLow + 1, -1, 0, 1, kHigh - 1, kHigh};

// Squared distances of the squared reach plus one, and exactly it, at the
// ends of the 32-bit range: agent (-2^31, 0) of reach 2^31 - 1 and target
// (-1, 1).
Scenario reach_plus_one(Gen &g) {
  Scenario sc;
  sc.t = int32_t(g.sign() * (g.coin(0.7) ? 1 : 2));
  int agents = g.count(), want = g.count();
  for (int j = 0; j < agents; ++j) {
    int64_t ax = g.coin(0.7) ? g.pick(kSpots) : g.in(kLow, kHigh);
    int64_t ay = g.coin(0.7) ? g.pick(kSpots) : g.in(kLow, kHigh);
    int32_t sp = g.coin(0.7) ? int32_t(g.sign() * (kHigh - g.in(0, 3)))
                 : g.coin()  ? INT32_MIN
                             : int32_t(g.in(kLow, kHigh));
    sc.agents.push_back({int32_t(ax), int32_t(ay), sp});
  }
  for (size_t j = 0; j < sc.agents.size() && sc.targets.size() < size_t(want); ++j) {
    const Agent &p = sc.agents[j];
    int64_t r = int64_t(std::min<uint64_t>(reach_of(sc.t, p.s), uint64_t(1) << 33));
    int64_t u = g.sign(), v = g.sign(), inner = r > 0 ? int64_t(rim(r - 1, r)) : 0;
    const int64_t shapes[][2] = {{u * r, v},
                                 {u * r, 0},
                                 {v, u * r},
                                 {0, u * r},
                                 {u * (r - 1), v * inner},
                                 {v * inner, u * (r - 1)}};
    for (auto [dx, dy] : shapes)
      if (fits(p.x + dx) && fits(p.y + dy) && g.coin(0.6))
        sc.targets.push_back({int32_t(p.x + dx), int32_t(p.y + dy)});
  }
  fill_targets(sc, g, want, kWhole, 0.8);
  return sc;
}

// Targets exactly on circles with thousands of lattice points, and one unit
// inside and outside them.
Scenario circle_lattice(Gen &g) {
  Scenario sc;
  Scaled c = scaled_circle(g, g.coin());
  int64_t edge = c.radius + 2;
  Points centers;
  for (int64_t i = g.in(1, 3); i > 0; --i)
    centers.push_back({g.in(kLow + edge, kHigh - edge), g.in(kLow + edge, kHigh - edge)});
  sc.t = divisor_budget(g, c);
  int agents = g.count(), want = g.count();
  uint64_t per = magnitude(sc.t);
  for (int j = 0; j < agents; ++j) {
    if (g.coin(0.15)) {
      Target p = g.point(kWhole);
      sc.agents.push_back({p.x, p.y, int32_t(g.in(kLow, kHigh))});
      continue;
    }
    auto [cx, cy] = centers[g.in(0, int64_t(centers.size()) - 1)];
    int64_t speed = c.radius / int64_t(per) + g.pick({0, 0, 0, -1, 1});
    sc.agents.push_back({int32_t(cx), int32_t(cy), g.signed_speed(uint64_t(speed))});
  }
  const Points &on = c.base->points;
  while (sc.targets.size() < size_t(want)) {
    auto [cx, cy] = centers[g.in(0, int64_t(centers.size()) - 1)];
    auto [pa, pb] = on[g.in(0, int64_t(on.size()) - 1)];
    pa *= c.k, pb *= c.k;
    // One unit along the larger component, which is at least radius / sqrt(2).
    int64_t step = g.pick({0, 0, 0, -1, 1});
    if (std::abs(pa) >= std::abs(pb))
      pa += step * (pa > 0 ? 1 : -1);
    else
      pb += step * (pb > 0 ? 1 : -1);
    sc.targets.push_back({int32_t(cx + pa), int32_t(cy + pb)});
  }
  return sc;
}

// A tight clump of targets and a few outliers at the ends of the range, which
// stretch the bounding box far beyond the clump.
Scenario clump_outliers(Gen &g) {
  Scenario sc;
  int64_t w = g.spread(0, 14);
  Box b = g.box(w, w);
  int want = g.count(), agents = g.count();
  for (int64_t i = g.in(1, 4); i > 0 && sc.targets.size() < size_t(want); --i) {
    int64_t ends[] = {kLow, kHigh, g.in(kLow, kHigh)};
    sc.targets.push_back({int32_t(g.pick(ends)), int32_t(g.pick(ends))});
  }
  size_t outliers = sc.targets.size();
  sc.t = int32_t(g.sign() * g.in(1, 3));
  for (int j = 0; j < agents; ++j) {
    Target p = g.point(b);
    uint64_t r = uint64_t(g.in(0, 2 * w + 1));
    bool up = false;
    if (outliers > 0 && g.coin(0.15)) {
      const Target &q = sc.targets[g.in(0, int64_t(outliers) - 1)];
      r = least_reach(magnitude(int64_t(p.x) - q.x), magnitude(int64_t(p.y) - q.y));
      up = g.coin();
      if (!up && r > 0) --r;
    }
    sc.agents.push_back({p.x, p.y, g.speed_for(sc.t, r, up)});
  }
  fill_targets(sc, g, want, b, 0.5);
  return sc;
}

// Agents far outside the targets' bounding box, beyond each side and each
// corner, up to the ends of the 32-bit range.
Scenario far_agents(Gen &g) {
  Scenario sc;
  // Narrow boxes too, where the grid's cells are a unit or two wide and an
  // agent lies billions of cells away.
  int64_t w = g.coin() ? g.spread(0, 6) : g.spread(0, 31);
  Box b = g.box(w, g.coin() ? g.spread(0, 6) : g.spread(0, 31));
  int want = g.count(), agents = g.count();
  fill_targets(sc, g, want, b, 0);
  const int32_t budgets[] = {0, 0, 1, -1, 2, -3, int32_t(g.in(kLow, kHigh))};
  sc.t = g.pick(budgets);
  auto beyond = [&g](int64_t from, int64_t to_, int where) {
    if (where == 0) return g.in(from, to_);
    if (where < 0) return g.coin() ? kLow + g.in(0, 2) : g.in(kLow, std::max(kLow, from - 1));
    return g.coin() ? kHigh - g.in(0, 2) : g.in(std::min(kHigh, to_ + 1), kHigh);
  };
  for (int j = 0; j < agents; ++j) {
    int wx, wy;
    do wx = int(g.in(-1, 1)), wy = int(g.in(-1, 1));
    while (wx == 0 && wy == 0);
    Agent p{int32_t(beyond(b.x0, b.x1, wx)), int32_t(beyond(b.y0, b.y1, wy)), 0};
    uint64_t r = 0;
    bool up = false;
    switch (g.in(0, 4)) {
      case 0:
        break;
      case 1:
        r = uint64_t(g.in(1, 10));
        break;
      case 2:
      case 3: {  // just to the nearest target, or one short
        if (sc.targets.empty()) break;
        const Target *best = &sc.targets[0];
        long double d = INFINITY;
        for (const Target &q : sc.targets) {
          long double e =
              std::hypot((long double)(int64_t(p.x) - q.x), (long double)(int64_t(p.y) - q.y));
          if (e < d) d = e, best = &q;
        }
        r = least_reach(magnitude(int64_t(p.x) - best->x), magnitude(int64_t(p.y) - best->y));
        up = true;
        if (g.coin() && r > 0) --r, up = false;
        break;
      }
      default:
        r = uint64_t(g.in(0, int64_t(1) << 33));
    }
    p.s = g.speed_for(sc.t, r, up);
    sc.agents.push_back(p);
  }
  return sc;
}

// Zero reach, from a zero budget or zero speeds, with targets on the agents'
// own points and one unit off them.
Scenario zero_reach(Gen &g) {
  Scenario sc;
  Points spots;
  for (int64_t i = g.in(1, 6); i > 0; --i)
    spots.push_back({g.coin() ? g.pick(kSpots) : g.in(kLow, kHigh),
                     g.coin() ? g.pick(kSpots) : g.in(kLow, kHigh)});
  bool no_budget = g.coin();
  sc.t = no_budget ? 0 : int32_t(g.sign());
  int agents = g.count(), want = g.count();
  for (int j = 0; j < agents; ++j) {
    auto [sx, sy] = spots[g.in(0, int64_t(spots.size()) - 1)];
    if (g.coin(0.1)) sx = g.in(kLow, kHigh);
    int32_t sp = no_budget ? int32_t(g.in(kLow, kHigh)) : g.coin(0.8) ? 0 : int32_t(g.sign());
    sc.agents.push_back({int32_t(sx), int32_t(sy), sp});
  }
  while (sc.targets.size() < size_t(want)) {
    auto [sx, sy] = spots[g.in(0, int64_t(spots.size()) - 1)];
    const int64_t offsets[][2] = {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}};
    const auto &o = offsets[g.in(0, 7)];
    if (g.coin(0.15))
      sc.targets.push_back(g.point(kWhole));
    else
      sc.targets.push_back({clamp32(sx + o[0]), clamp32(sy + o[1])});
  }
  return sc;
}

// Budgets and speeds of -2^31, reaches of 2^31 and 2^62, with targets at
// exactly 2^31 along the axes.
Scenario min_int(Gen &g) {
  Scenario sc;
  bool budget_min = g.coin();
  const int32_t budgets[] = {1, -1, 2, INT32_MAX, INT32_MIN};
  sc.t = budget_min ? INT32_MIN : g.pick(budgets);
  int agents = g.count(), want = g.count();
  for (int j = 0; j < agents; ++j) {
    const int32_t speeds[] = {0, 1, -1, 2, -2, INT32_MIN, INT32_MAX, int32_t(g.in(-5, 5))};
    int32_t sp = budget_min ? g.pick(speeds) : g.coin(0.6) ? INT32_MIN : g.pick(speeds);
    int64_t ax = g.coin(0.6) ? g.pick(kSpots) : g.in(kLow, kHigh);
    int64_t ay = g.coin(0.6) ? g.pick(kSpots) : g.in(kLow, kHigh);
    sc.agents.push_back({int32_t(ax), int32_t(ay), sp});
  }
  for (size_t j = 0; j < sc.agents.size() && sc.targets.size() < size_t(want); ++j) {
    const Agent &p = sc.agents[j];
    uint64_t r = reach_of(sc.t, p.s);
    if (r > (uint64_t(1) << 32)) continue;
    for (int64_t d : {int64_t(r) - 1, int64_t(r), int64_t(r) + 1})
      for (int64_t u : {-1, 1}) {
        if (fits(p.x + u * d) && g.coin(0.3)) sc.targets.push_back({int32_t(p.x + u * d), p.y});
        if (fits(p.y + u * d) && g.coin(0.3)) sc.targets.push_back({p.x, int32_t(p.y + u * d)});
      }
  }
  fill_targets(sc, g, want, kWhole, 0.7);
  return sc;
}

// All targets on one point, one horizontal or vertical line, or a diagonal;
// reaches end exactly at a target or at the line's lattice points.
Scenario collinear(Gen &g) {
  Scenario sc;
  const int64_t directions[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, -1}};
  int shape = int(g.in(0, 4));
  int64_t ex = directions[shape][0], ey = directions[shape][1];
  int want = g.count(), agents = g.count();
  int64_t span = shape == 0 ? 0 : g.spread();
  int64_t d = std::max<int64_t>(1, g.in(1, std::max<int64_t>(1, span / std::max(want, 1))));
  int64_t steps = span / d;
  int64_t x0 = g.in(kLow, kHigh - steps * d * ex);
  int64_t y0 = ey >= 0 ? g.in(kLow, kHigh - steps * d * ey) : g.in(kLow + steps * d, kHigh);
  bool consecutive = g.coin();
  for (int k = 0; k < want; ++k) {
    int64_t u = consecutive ? std::min<int64_t>(k, steps) : g.in(0, steps);
    sc.targets.push_back({int32_t(x0 + u * d * ex), int32_t(y0 + u * d * ey)});
  }
  sc.t = int32_t(g.sign() * g.in(1, 3));
  for (int j = 0; j < agents; ++j) {
    // Off the line, perpendicular to it; around a point, any way.
    int64_t u = g.in(0, steps), off = g.in(-span - 1, span + 1);
    int64_t ax = x0 + u * d * ex - off * ey, ay = y0 + u * d * ey + off * ex;
    if (shape == 0) ax += g.in(-1 << 20, 1 << 20), ay += g.in(-1 << 20, 1 << 20);
    Agent p{clamp32(ax), clamp32(ay), 0};
    uint64_t r = uint64_t(g.in(0, span + 1));
    bool up = false;
    if (!sc.targets.empty() && g.coin(0.7)) {
      const Target &q = sc.targets[g.in(0, int64_t(sc.targets.size()) - 1)];
      r = least_reach(magnitude(int64_t(p.x) - q.x), magnitude(int64_t(p.y) - q.y));
      up = true;
      if (g.coin() && r > 0) --r, up = false;
    }
    p.s = g.speed_for(sc.t, r, up);
    sc.agents.push_back(p);
  }
  // On a horizontal or vertical line the circle's crossings are exact: the
  // last point inside and the first outside.
  if (shape == 1 || shape == 2)
    for (size_t j = 0; j < sc.agents.size() && j < 8; ++j) {
      const Agent &p = sc.agents[j];
      uint64_t r = reach_of(sc.t, p.s);
      uint64_t h = magnitude(shape == 1 ? int64_t(p.y) - y0 : int64_t(p.x) - x0);
      if (h > r || sc.targets.empty()) continue;
      int64_t along = int64_t(std::min<uint64_t>(rim(h, r), uint64_t(1) << 33));
      for (int64_t c : {along, -along, along + 1, -along - 1}) {
        int64_t q = (shape == 1 ? p.x : p.y) + c;
        if (!fits(q)) continue;
        sc.targets[g.in(0, int64_t(sc.targets.size()) - 1)] =
            shape == 1 ? Target{int32_t(q), int32_t(y0)} : Target{int32_t(x0), int32_t(q)};
      }
    }
  return sc;
}

// Targets on a regular lattice of spacing d and reaches of exact multiples of
// d, so that circles pass through lattice points and along the grid's edges.
Scenario lattice_grid(Gen &g) {
  Scenario sc;
  int want = g.count(), agents = g.count();
  int64_t cols = g.in(1, std::clamp<int64_t>(want, 1, 80)),
          rows = std::max<int64_t>(1, (want + cols - 1) / cols);
  int64_t d = g.in(1, std::min<int64_t>(int64_t(1) << g.in(0, 20),
                                        ((int64_t(1) << 32) - 1) / (std::max(cols, rows) + 4)));
  int64_t x0 = g.in(kLow + 2 * d, kHigh - (cols + 1) * d),
          y0 = g.in(kLow + 2 * d, kHigh - (rows + 1) * d);
  for (int i = 0; i < want; ++i)
    sc.targets.push_back({int32_t(x0 + i % cols * d), int32_t(y0 + i / cols * d)});
  bool by_budget = g.coin();
  sc.t = int32_t(by_budget ? g.sign() * d : g.sign());
  for (int j = 0; j < agents; ++j) {
    int64_t ax = x0 + g.in(-2, cols + 1) * d, ay = y0 + g.in(-2, rows + 1) * d;
    if (d % 2 == 0 && g.coin(0.3)) ax += d / 2, ay += d / 2;
    int64_t k = g.in(0, cols + rows);
    uint64_t r =
        by_budget ? uint64_t(k) : uint64_t(std::max<int64_t>(0, k * d + g.pick({0, 0, 0, -1, 1})));
    sc.agents.push_back({clamp32(ax), clamp32(ay), g.signed_speed(std::min<uint64_t>(r, kHigh))});
  }
  return sc;
}

// Targets on a line; agent j reaches exactly the run of L targets ending at
// target j. Agents are shuffled within short runs.
Scenario line_runs(Gen &g) {
  Scenario sc;
  int want = g.count();
  int agents = int(g.in(0, want));
  int64_t length_of_run = g.in(1, 8);
  const int64_t directions[][2] = {{1, 0}, {0, 1}, {1, 1}};
  int shape = int(g.in(0, 2));
  int64_t ex = directions[shape][0], ey = directions[shape][1];
  int64_t d = g.in(
      1, std::min<int64_t>(int64_t(1) << g.in(0, 24), ((int64_t(1) << 32) - 2) / (2 * want + 2)));
  int64_t length = 2 * d * std::max(want - 1, 0);
  int64_t x0 = g.in(kLow, kHigh - length * ex), y0 = g.in(kLow, kHigh - length * ey);
  for (int k = 0; k < want; ++k)
    sc.targets.push_back({int32_t(x0 + 2 * d * k * ex), int32_t(y0 + 2 * d * k * ey)});
  bool by_budget = shape < 2 && g.coin();
  sc.t = int32_t(g.sign() * (by_budget ? d : 1));
  for (int64_t j = 0; j < agents; ++j) {
    int64_t first = std::max<int64_t>(0, j - length_of_run + 1), half = d * (j - first);
    int64_t mid = d * (first + j);
    uint64_t r = shape < 2 ? uint64_t(half) : least_reach(uint64_t(half), uint64_t(half));
    if (by_budget) r = uint64_t(j - first);
    sc.agents.push_back({int32_t(x0 + mid * ex), int32_t(y0 + mid * ey), g.signed_speed(r)});
  }
  for (size_t b = 0; b < sc.agents.size();) {
    size_t e = std::min(sc.agents.size(), b + size_t(g.in(2, 5)));
    std::shuffle(sc.agents.begin() + b, sc.agents.begin() + e, g.rng);
    b = e;
  }
  return sc;
}

// The first agents of reach 0, then agents that reach nearly the whole box:
// a grid sized from the first agents meets reaches it did not expect.
Scenario zero_then_wide(Gen &g) {
  Scenario sc;
  Box b = g.box(g.spread(), g.spread());
  int want = g.count(), agents = g.count();
  fill_targets(sc, g, want, b, 0);
  sc.t = int32_t(g.sign() * g.in(1, 4));
  int zeros = int(std::min<int64_t>(agents, g.in(0, 120)));
  for (int j = 0; j < agents; ++j) {
    Target p = g.coin() && !sc.targets.empty() ? sc.targets[g.in(0, want - 1)] : g.point(b);
    uint64_t r = 0;
    if (j >= zeros) {
      uint64_t wx = uint64_t(std::max(p.x - b.x0, b.x1 - p.x)),
               wy = uint64_t(std::max(p.y - b.y0, b.y1 - p.y));
      uint64_t whole = least_reach(wx, wy);
      r = whole - std::min(whole, uint64_t(g.coin() ? g.in(0, 3) : g.in(0, int64_t(whole / 16))));
    }
    sc.agents.push_back({p.x, p.y, g.speed_for(sc.t, r)});
  }
  return sc;
}

// All agents at one point and all targets exactly on their circle, spread
// over more than 2^26.
Scenario one_center(Gen &g) {
  Scenario sc;
  Scaled c = scaled_circle(g, true);
  int64_t edge = c.radius + 1;
  int64_t cx = g.in(kLow + edge, kHigh - edge), cy = g.in(kLow + edge, kHigh - edge);
  sc.t = divisor_budget(g, c);
  int want = g.count(), agents = g.count();
  uint64_t per = magnitude(sc.t);
  for (int j = 0; j < agents; ++j)
    sc.agents.push_back({int32_t(cx), int32_t(cy),
                         g.signed_speed(uint64_t(c.radius) / per - (g.coin(0.1) ? 1 : 0))});
  const Points &on = c.base->points;
  for (int k = 0; k < want; ++k) {
    auto [pa, pb] = on[g.in(0, int64_t(on.size()) - 1)];
    sc.targets.push_back({int32_t(cx + pa * c.k), int32_t(cy + pb * c.k)});
  }
  return sc;
}

// Random agents with targets on, just inside and just outside their circles,
// at every scale.
Scenario rims(Gen &g) {
  Scenario sc;
  int64_t w = g.spread(4, 32);
  Box b = g.box(w, g.coin() ? w : g.spread(4, 32));
  sc.t = g.budget();
  if (sc.t == 0) sc.t = 1;
  int agents = g.count(), want = g.count();
  double scale = double(std::max(b.x1 - b.x0, b.y1 - b.y0) + 1) * std::exp2(g.real(-8, 0));
  add_scattered_agents(sc, g, b, agents, scale, 0, 1);
  fill_targets(sc, g, want, kWhole, 0.95);
  return sc;
}

// Agents and targets scattered alike, with reaches that give each agent
// from one to some forty candidates on average: a greedy seating and the
// cheap passes leave work to the layered augmenting searches here, most
// often when there are about as many agents as targets.
Scenario scattered_even(Gen &g) {
  Scenario sc;
  int want = g.count();
  int64_t extra = g.coin(0.7) ? g.in(-3, 3) : g.in(0, 2 * int64_t(want));
  int agents = int(std::clamp<int64_t>(want + extra, 0, std::min<int64_t>(kMaxCount, g.cap)));
  int64_t w = g.spread(8, 32);
  Box b = g.box(w, g.coin() ? w : g.spread(8, 32));
  fill_targets(sc, g, want, b, 0);
  sc.t = int32_t(g.sign());
  double area = double(b.x1 - b.x0 + 1) * double(b.y1 - b.y0 + 1);
  double degree = std::exp2(g.real(-1, 5.3));
  double r = std::sqrt(degree * area / (3.14159 * std::max(want, 1)));
  add_scattered_agents(sc, g, b, agents, r, 0.7, 1.3);
  return sc;
}

struct Family {
  const char *name;
  Scenario (*make)(Gen &);
};

const Family kFamilies[] = {
    {"uniform", uniform},
    {"spread_2_26", spread_2_26},
    {"reach_plus_one", reach_plus_one},
    {"circle_lattice", circle_lattice},
    {"clump_outliers", clump_outliers},
    {"far_agents", far_agents},
    {"zero_reach", zero_reach},
    {"min_int", min_int},
    {"collinear", collinear},
    {"lattice_grid", lattice_grid},
    {"line_runs", line_runs},
    {"zero_then_wide", zero_then_wide},
    {"one_center", one_center},
    {"rims", rims},
    {"scattered_even", scattered_even},
};

// ============================ reference ======================================
// Every agent-target pair, 0-based: bit k of row j when agent j reaches
// target k.
struct Pairs {
  int agents = 0, targets = 0, words = 0;
  std::vector<uint64_t> bits_;
  const uint64_t *row(int j) const { return bits_.data() + size_t(j) * size_t(words); }
  bool has(int j, int k) const { return row(j)[k / 64] >> (k % 64) & 1; }
};

Pairs pairs_of(const Scenario &sc) {
  Pairs p;
  p.agents = int(sc.agents.size()), p.targets = int(sc.targets.size());
  p.words = (p.targets + 63) / 64;
  p.bits_.assign(size_t(p.agents) * size_t(p.words), 0);
  Limbs budget = limbs(magnitude(sc.t));
  for (int j = 0; j < p.agents; ++j) {
    const Agent &q = sc.agents[j];
    Limbs r = times(budget, limbs(magnitude(q.s)));
    Limbs r2 = times(r, r);
    uint64_t reach = reach_of(sc.t, q.s);
    uint64_t *row = p.bits_.data() + size_t(j) * size_t(p.words);
    for (int k = 0; k < p.targets; ++k) {
      uint64_t dx = magnitude(int64_t(q.x) - sc.targets[k].x);
      uint64_t dy = magnitude(int64_t(q.y) - sc.targets[k].y);
      // The distance lies between max(dx, dy) and dx + dy: only pairs between
      // those bounds need the squares.
      bool within = dx <= reach && dy <= reach &&
                    (dx + dy <= reach || compare(plus(square(dx), square(dy)), r2) <= 0);
      if (within) row[k / 64] |= uint64_t(1) << (k % 64);
    }
  }
  return p;
}

// One augmenting search per agent in turn, each target entered at most once
// a search; a free target of the row is taken before going deeper, which
// keeps dense scenarios cheap.
struct Augmenting {
  const Pairs &p;
  std::vector<int> owner;  // agent holding each target, -1 when free
  std::vector<uint64_t> free_, unseen;

  bool grow(int j) {
    const uint64_t *row = p.row(j);
    for (int w = 0; w < p.words; ++w)
      if (uint64_t v = row[w] & free_[w]) {
        int k = w * 64 + std::countr_zero(v);
        free_[w] &= ~(uint64_t(1) << (k % 64));
        owner[k] = j;
        return true;
      }
    for (int w = 0; w < p.words; ++w)
      for (uint64_t v; (v = row[w] & unseen[w]) != 0;) {
        int k = w * 64 + std::countr_zero(v);
        unseen[w] &= ~(uint64_t(1) << (k % 64));
        if (grow(owner[k])) {
          owner[k] = j;
          return true;
        }
      }
    return false;
  }

  int run() {
    owner.assign(p.targets, -1);
    free_.assign(p.words, 0);
    for (int k = 0; k < p.targets; ++k) free_[k / 64] |= uint64_t(1) << (k % 64);
    int seated = 0;
    for (int j = 0; j < p.agents; ++j) {
      // Only held targets are entered; free ones are taken on sight.
      unseen.resize(free_.size());
      for (int w = 0; w < p.words; ++w) unseen[w] = ~free_[w];
      seated += grow(j);
    }
    return seated;
  }
};

// Over the subsets S of the smaller side: need[S] is the fewest leading
// members of the larger side that S can be matched into. S fits the first P
// exactly when, for some b in S, S - b fits the first P' and b has a partner
// among members P'..P-1; so need[S] = min over b of (first partner of b at or
// after need[S - b]) + 1.
int subsets(const Pairs &p) {
  bool by_agents = p.agents <= p.targets;
  int small = std::min(p.agents, p.targets), large = std::max(p.agents, p.targets);
  auto joined = [&](int b, int i) { return by_agents ? p.has(b, i) : p.has(i, b); };
  std::vector<int> next(size_t(small) * (large + 1));
  for (int b = 0; b < small; ++b) {
    int *nb = next.data() + size_t(b) * (large + 1);
    nb[large] = large;
    for (int i = large - 1; i >= 0; --i) nb[i] = joined(b, i) ? i : nb[i + 1];
  }
  std::vector<int> need(size_t(1) << small, large + 1);
  need[0] = 0;
  int best = 0;
  for (uint32_t set = 1; set < (uint32_t(1) << small); ++set) {
    for (uint32_t rest = set; rest; rest &= rest - 1) {
      int b = std::countr_zero(rest);
      int before = need[set & ~(uint32_t(1) << b)];
      if (before >= large) continue;
      int at = next[size_t(b) * (large + 1) + before];
      if (at < large) need[set] = std::min(need[set], at + 1);
    }
    if (need[set] <= large) best = std::max(best, std::popcount(set));
  }
  return best;
}

// ============================ reporting ======================================
// The failure report is composed in static storage, so that a fault handler
// can write it too.
struct Report {
  static inline char text[1 << 19];
  size_t used = 0;

  void put(std::string_view v) {
    size_t k = std::min(v.size(), sizeof text - used);
    std::memcpy(text + used, v.data(), k);
    used += k;
  }
  void put(int64_t v) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    put(std::string_view(digits, size_t(end - digits)));
  }
  void send() {
    std::fwrite(text, 1, used, stderr);
    std::fflush(stderr);
  }
};

struct Current {
  const Scenario *scenario = nullptr;
  const char *family = "";
  int64_t index = 0;
  uint64_t seed = 0;
};
Current current;

void header(Report &out) {
  out.put("stress: scenario ");
  out.put(current.index);
  out.put(" of seed ");
  out.put(int64_t(current.seed));
  out.put(" (family ");
  out.put(current.family);
  out.put("): ");
}

// The scenario as the program reads it, one scenario.
void body(Report &out) {
  const Scenario &sc = *current.scenario;
  out.put("1\n");
  out.put(sc.t);
  out.put("\n");
  out.put(int64_t(sc.agents.size()));
  out.put("\n");
  for (const Agent &p : sc.agents) {
    out.put(p.x), out.put(" "), out.put(p.y), out.put(" "), out.put(p.s), out.put("\n");
  }
  out.put(int64_t(sc.targets.size()));
  out.put("\n");
  for (const Target &q : sc.targets) out.put(q.x), out.put(" "), out.put(q.y), out.put("\n");
}

void on_fault(int sig) {
  Report out;
  if (current.scenario) {
    header(out);
    out.put("crashed with signal ");
    out.put(sig);
    out.put("; the scenario:\n");
    body(out);
    out.send();
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

int solver_count(const Scenario &sc, bool &proven) {
  ::t = sc.t;
  ::n = int32_t(sc.agents.size());
  ::m = int32_t(sc.targets.size());
  for (int j = 0; j < ::n; ++j)
    ::x[j + 1] = sc.agents[j].x, ::y[j + 1] = sc.agents[j].y, ::s[j + 1] = sc.agents[j].s;
  for (int k = 0; k < ::m; ++k) ::xx[k + 1] = sc.targets[k].x, ::yy[k + 1] = sc.targets[k].y;
  build();
  assign();
  proven = certify();
  return ::res;
}

bool parse(const char *text, uint64_t &v) {
  auto [end, err] = std::from_chars(text, text + std::strlen(text), v);
  return err == std::errc() && *end == '\0';
}

int run(int argc, char **argv) {
  uint64_t scenarios = 40000, seed = 1;
  for (int i = 1; i < argc; i += 2) {
    std::string_view arg = argv[i];
    bool known = (arg == "--scenarios" || arg == "--seed") && i + 1 < argc;
    if (!known || !parse(argv[i + 1], arg == "--seed" ? seed : scenarios)) {
      std::fprintf(stderr, "usage: stress [--scenarios N] [--seed S]\n");
      return 2;
    }
  }
  make_circles();
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, on_fault);
  Gen g{std::mt19937_64(seed)};
  current.seed = seed;
  for (uint64_t i = 1; i <= scenarios; ++i) {
    const Family &family = kFamilies[g.in(0, std::size(kFamilies) - 1)];
    Scenario sc = family.make(g);
    if (g.coin(0.25)) std::shuffle(sc.targets.begin(), sc.targets.end(), g.rng);
    if (sc.agents.size() > size_t(kMaxCount) || sc.targets.size() > size_t(kMaxCount))
      broken("scenario over the count limit");
    current = {&sc, family.name, int64_t(i), seed};
    bool proven = false;
    int got = solver_count(sc, proven);
    Pairs pairs = pairs_of(sc);
    int want = Augmenting{pairs, {}, {}, {}}.run();
    int by_subsets = std::min(pairs.agents, pairs.targets) <= 12 ? subsets(pairs) : want;
    if (got != want || !proven || by_subsets != want) {
      Report out;
      header(out);
      out.put("solver ");
      out.put(got);
      out.put(proven ? " (certified)" : " (NOT certified)");
      out.put(", reference ");
      out.put(want);
      if (by_subsets != want) out.put(", but the subset search gives "), out.put(by_subsets);
      out.put("; the scenario:\n");
      body(out);
      out.send();
      return 1;
    }
    current.scenario = nullptr;
    // Often a smaller scenario next, on the tables that this one filled.
    int64_t large = std::max(sc.agents.size(), sc.targets.size());
    g.cap = large > 100 && g.coin(0.6) ? g.in(0, large - 1) : kMaxCount;
  }
  std::printf("stressed %llu scenarios (seed %llu): all agree\n", (unsigned long long)scenarios,
              (unsigned long long)seed);
  return 0;
}

}  // namespace stress

int main(int argc, char **argv) { return stress::run(argc, argv); }
