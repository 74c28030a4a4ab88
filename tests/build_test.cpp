// The build stage: the exact reach test, and rows built through the grid at
// the geometric extremes, each with every distance kernel. Every built
// scenario is proven (rows checked pair by pair against the certificate's
// own exact test) and its count compared with the plain reference method.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

#include "reach.h"
#include "reference.h"
#include "scenario.h"
#include "solver.h"

namespace {

struct ReachCase {
  const char *name;
  int32_t t;
  Agent agent;
  Target target;
  bool reachable;
};
std::ostream &operator<<(std::ostream &o, const ReachCase &c) { return o << c.name; }

constexpr int32_t k2p26 = 1 << 26, k2p27 = 1 << 27;

const ReachCase kReach[] = {
    {"exactly_at_reach", 5, {0, 0, 1}, {3, 4}, true},
    {"squared_distance_one_beyond", 5, {0, 0, 1}, {1, 5}, false},
    {"budget_zero_on_the_spot", 0, {7, -7, 3}, {7, -7}, true},
    {"budget_zero_one_away", 0, {7, -7, 3}, {7, -6}, false},
    {"speed_zero_on_the_spot", 9, {-1, 2, 0}, {-1, 2}, true},
    {"speed_zero_one_away", 9, {-1, 2, 0}, {0, 2}, false},
    {"negative_budget", -5, {0, 0, 1}, {3, 4}, true},
    {"negative_speed", 5, {0, 0, -1}, {-3, -4}, true},
    {"both_negative", -5, {0, 0, -1}, {3, 4}, true},
    {"negative_beyond", -5, {0, 0, -1}, {4, 4}, false},
    // 46341^2 overflows 32 bits: a naive squared distance turns negative.
    {"difference_past_16_bits", 1, {0, 0, 1}, {46341, 0}, false},
    // Spreads on either side of 2^26, where double squares stop being exact.
    {"narrow_at_reach", 1, {0, 0, k2p26 - 1}, {k2p26 - 1, 0}, true},
    {"narrow_one_beyond", 1, {0, 0, k2p26 - 1}, {k2p26 - 1, 1}, false},
    {"spread_past_2_pow_26_at_reach", 1, {0, 0, k2p27 - 2}, {k2p27 - 2, 0}, true},
    {"spread_past_2_pow_26_short", 1, {0, 0, k2p27 - 1}, {k2p27 - 2, 0}, true},
    {"spread_past_2_pow_26_beyond", 1, {0, 0, k2p27 - 3}, {k2p27 - 2, 0}, false},
    {"wide_at_reach", 1, {-33554432, 0, 67108864}, {33554432, 0}, true},
    {"wide_one_beyond", 1, {-33554432, 0, 67108863}, {33554432, 0}, false},
    // Squared distance one above the squared reach, at the 32-bit corner.
    {"squared_reach_plus_one", 1, {INT_MIN, 0, INT_MAX}, {-1, 1}, false},
    {"squared_reach_exactly", 1, {INT_MIN, 0, INT_MAX}, {-1, 0}, true},
    // 3-4-5 triangle across the whole square: distance 4294967295 = 65535 * 65537.
    {"corner_triangle_at_reach", 65535, {INT_MIN, INT_MIN, 65537}, {429496729, 1288490188}, true},
    {"corner_triangle_one_short", 2, {INT_MIN, INT_MIN, INT_MAX}, {429496729, 1288490188}, false},
    // Diagonal of the whole square: distance 6074000998.6..., between these reaches.
    {"diagonal_reached", 11, {INT_MIN, INT_MIN, 552181909}, {INT_MAX, INT_MAX}, true},
    {"diagonal_missed", 13, {INT_MIN, INT_MIN, 467230846}, {INT_MAX, INT_MAX}, false},
    {"diagonal_other_way", 11, {INT_MAX, INT_MIN, -552181909}, {INT_MIN, INT_MAX}, true},
    // |t * s| = 2^62: its square overflows 64 bits.
    {"largest_reach", INT_MIN, {INT_MIN, INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}, true},
    {"reach_2_pow_31_at", 1, {INT_MIN, 0, INT_MIN}, {0, 0}, true},
    {"reach_2_pow_31_beyond", 1, {INT_MIN, 0, INT_MIN}, {1, 0}, false},
    {"budget_2_pow_31_at", INT_MIN, {0, INT_MIN, -1}, {0, 0}, true},
    {"budget_2_pow_31_beyond", INT_MIN, {0, INT_MIN, -1}, {0, 1}, false},
    {"large_reach_short_of_diagonal", 65536, {INT_MIN, INT_MIN, 65536}, {INT_MAX, INT_MAX}, false},
    // Close points, far reaches: a squared reach of 2^64 or 2^62 * 2^62 wraps
    // 64 bits to 0, so that only a zero distance would pass.
    {"narrow_reach_2_pow_32", 65536, {5, 5, 65536}, {6, 5}, true},
    {"narrow_largest_reach", INT_MIN, {-7, 0, INT_MIN}, {k2p26 - 8, 0}, true},
};

TEST(Reach, BothExactTestsAgreeWithTheTable) {
  for (const ReachCase &c : kReach) {
    load(c.t, {c.agent}, {c.target});
    EXPECT_EQ(reach(1, 1), c.reachable) << c.name;
    EXPECT_EQ(reach_by_halves(1, 1), c.reachable) << c.name;
  }
}

// The count of the loaded scenario, proven, and the reference's.
using ReachThroughKernel = PerKernel<ReachCase>;

// Each pair alone, and again among kWhole + 6 more targets spread on the
// segment between agent and target, so that the grid is used and the
// scenario's spread stays the pair's own.
TEST_P(ReachThroughKernel, RowsHoldTheTargetExactlyWhenReachable) {
  const ReachCase &c = param();
  load(c.t, {c.agent}, {c.target});
  build();
  EXPECT_EQ(ca[1], c.reachable ? 1 : 0);
  std::vector<Target> targets = {c.target};
  for (int i = 1; i <= kWhole + 6; ++i) {
    double f = double(i) / (kWhole + 8);
    targets.push_back({int32_t(std::llround(c.agent.x + f * (double(c.target.x) - c.agent.x))),
                       int32_t(std::llround(c.agent.y + f * (double(c.target.y) - c.agent.y)))});
  }
  load(c.t, {c.agent, c.agent}, targets);
  build();
  std::vector<int32_t> row = row_inputs(1);
  EXPECT_EQ(!row.empty() && row.front() == 1, c.reachable);
  expect_proven_and_equal(c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReachThroughKernel,
                         ::testing::Combine(::testing::ValuesIn(kKernels),
                                            ::testing::ValuesIn(kReach)),
                         KernelAndName());

// ---- scenes at the geometric extremes, through the grid ----------------------

using Rng = std::mt19937_64;

int32_t pick(Rng &rng, int64_t low, int64_t high) {
  return int32_t(std::uniform_int_distribution<int64_t>(low, high)(rng));
}

// A circle with 4860 lattice points, of radius 5^2 * 13 * 17 * 29 * 37 * 41.
constexpr int kBigCircle[6] = {2, 1, 1, 1, 1, 1};
constexpr int32_t kRadius = 25 * 13 * 17 * 29 * 37 * 41;

// Points of the big circle about (cx, cy), each also one unit in and out.
Scene on_big_circle(Rng &rng, int32_t cx, int32_t cy) {
  Scene sc{1, {}, {}};
  std::vector<Target> circle;
  for (auto [px, py] : lattice_circle(kBigCircle).points)
    circle.push_back({int32_t(px), int32_t(py)});
  std::shuffle(circle.begin(), circle.end(), rng);
  for (size_t i = 0; i < 900; ++i) {
    Target p = circle[i];
    int32_t sx = p.x > 0 ? 1 : -1;
    sc.targets.push_back({cx + p.x, cy + p.y});
    sc.targets.push_back({cx + p.x + sx, cy + p.y});
    sc.targets.push_back({cx + p.x - sx, cy + p.y});
  }
  for (int32_t d : {0, 1, -1}) sc.agents.push_back({cx, cy, kRadius + d});
  sc.agents.push_back({cx + 1, cy, kRadius});
  sc.agents.push_back({cx, cy - 1, kRadius});
  return sc;
}

Scene big_circle_at_origin(Rng &rng) { return on_big_circle(rng, 0, 0); }
Scene big_circle_at_corner(Rng &rng) {
  return on_big_circle(rng, INT_MAX - kRadius - 1, INT_MIN + kRadius + 1);
}

// Agents with reaches from nothing to everything at the given points.
void add_agents_at(Scene &sc, Rng &rng, const std::vector<Target> &spots) {
  for (Target p : spots)
    for (int32_t speed : {0, 1, 1000, 1 << 20, 1 << 29, INT_MAX, INT_MIN})
      sc.agents.push_back({p.x, p.y, speed == 1000 ? pick(rng, 1, 1 << 30) : speed});
}

// Targets in a small clump; agents far outside their box on every side and
// corner, at the 32-bit extremes.
Scene agents_far_outside(Rng &rng) {
  Scene sc{1, {}, {}};
  for (int k = 0; k < 200; ++k) sc.targets.push_back({pick(rng, -5, 5), pick(rng, -5, 5)});
  std::vector<Target> spots;
  for (int32_t spot_x : {INT_MIN, -1000, 0, 1000, INT_MAX})
    for (int32_t spot_y : {INT_MIN, -1000, 0, 1000, INT_MAX})
      if (std::abs(int64_t(spot_x)) + std::abs(int64_t(spot_y)) > 0)
        spots.push_back({spot_x, spot_y});
  add_agents_at(sc, rng, spots);
  sc.budget = pick(rng, 0, 3);
  return sc;
}

// A tight clump stretched to the whole square by two outliers.
Scene outliers_around_clump(Rng &rng) {
  Scene sc{1, {}, {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}};
  for (int k = 0; k < 300; ++k) sc.targets.push_back({pick(rng, -20, 20), pick(rng, -20, 20)});
  for (int j = 0; j < 100; ++j)
    sc.agents.push_back({pick(rng, -40, 40), pick(rng, -40, 40), pick(rng, 0, 30)});
  add_agents_at(sc, rng, {{INT_MIN, 0}, {0, INT_MAX}, {INT_MAX, INT_MIN}});
  return sc;
}

// Budget and speeds of -2^31 and other extremes, on the whole square.
Scene extreme_budget_and_speeds(Rng &rng) {
  Scene sc{INT_MIN, {}, {}};
  for (int k = 0; k < 150; ++k)
    sc.targets.push_back({pick(rng, INT_MIN, INT_MAX), pick(rng, INT_MIN, INT_MAX)});
  for (int32_t speed : {INT_MIN, -1, 0, 1, 2, INT_MAX})
    for (int j = 0; j < 10; ++j)
      sc.agents.push_back({pick(rng, INT_MIN, INT_MAX), pick(rng, INT_MIN, INT_MAX), speed});
  return sc;
}

// Reach zero: agents standing on targets, with the budget or the speed 0.
Scene zero_reach(Rng &rng) {
  Scene sc{pick(rng, 0, 1), {}, {}};
  for (int k = 0; k < 120; ++k) {
    Target p = {pick(rng, INT_MIN, INT_MAX), pick(rng, -3, 3)};
    sc.targets.push_back(p);
    if (k % 2 == 0)
      sc.agents.push_back({p.x, p.y, sc.budget == 0 ? pick(rng, INT_MIN, INT_MAX) : 0});
  }
  return sc;
}

// Degenerate target layouts, agents scattered around at every distance.
Scene layout(Rng &rng, int shape) {
  Scene sc{1, {}, {}};
  for (int k = 0; k < 400; ++k) {
    int32_t along = pick(rng, -100000, 100000);
    Target p = shape == 0   ? Target{7, 7}
               : shape == 1 ? Target{7, along}
               : shape == 2 ? Target{along, 7}
                            : Target{along, along};
    sc.targets.push_back(p);
  }
  for (int j = 0; j < 200; ++j)
    sc.agents.push_back(
        {pick(rng, -150000, 150000), pick(rng, -150000, 150000), pick(rng, 0, 120000)});
  return sc;
}
Scene one_point(Rng &rng) { return layout(rng, 0); }
Scene vertical_line(Rng &rng) { return layout(rng, 1); }
Scene horizontal_line(Rng &rng) { return layout(rng, 2); }
Scene diagonal(Rng &rng) { return layout(rng, 3); }

// Targets on a lattice of spacing 10 and agents on lattice points with
// reaches of whole multiples of 10 (and of 5, the 3-4-5 hypotenuse), so
// that circle edges fall on target rows, columns and cell edges.
Scene lattice_edges(Rng &rng) {
  Scene sc{1, {}, {}};
  for (int32_t i = 0; i < 40; ++i)
    for (int32_t k = 0; k < 40; ++k) sc.targets.push_back({10 * i, 10 * k});
  for (int j = 0; j < 300; ++j)
    sc.agents.push_back({10 * pick(rng, -5, 45), 10 * pick(rng, -5, 45), 5 * pick(rng, 0, 40)});
  return sc;
}

// Two agents on every other point of a lattice of spacing 10, each reaching
// the points within sqrt(2) spacings: few candidates, shared in pairs, as a
// search for slow structure found them.
Scene lattice_twins(Rng &rng) {
  Scene sc{1, {}, {}};
  for (int32_t i = 0; i < 20; ++i)
    for (int32_t k = 0; k < 20; ++k) sc.targets.push_back({10 * k, 10 * i});
  for (size_t p = 0; p < sc.targets.size(); p += 2)
    for (int copy = 0; copy < 2; ++copy)
      sc.agents.push_back({sc.targets[p].x, sc.targets[p].y, 14});
  std::shuffle(sc.agents.begin(), sc.agents.end(), rng);
  return sc;
}

// Random targets within a box just under, then just over 2^26 a side,
// agents on targets reaching exactly another target.
Scene spread_near_2_pow_26(Rng &rng, int32_t side) {
  Scene sc{1, {}, {}};
  sc.targets = {{0, 0}, {side, side}};
  for (int k = 0; k < 300; ++k) sc.targets.push_back({pick(rng, 0, side), pick(rng, 0, side)});
  for (int j = 0; j < 200; ++j) {
    Target p = sc.targets[size_t(pick(rng, 0, 301))], q = sc.targets[size_t(pick(rng, 0, 301))];
    double d = std::hypot(double(p.x) - q.x, double(p.y) - q.y);
    sc.agents.push_back({p.x, p.y, int32_t(std::llround(d)) + pick(rng, -1, 1)});
  }
  return sc;
}
Scene spread_below_2_pow_26(Rng &rng) { return spread_near_2_pow_26(rng, k2p26 - 1); }
Scene spread_above_2_pow_26(Rng &rng) { return spread_near_2_pow_26(rng, k2p26); }

// Targets filling a square `side` wide, its corners among them; agents on
// and just off both ends of the window within which every coordinate
// difference fits 16 bits, reaching a far corner exactly, a unit short of
// it, or all, so that the 16-bit lanes, the wrap of their differences and
// the clamp of the squared reach meet every edge.
Scene edge_of_16_bits(Rng &rng, int32_t side) {
  Scene sc{1, {}, {{0, 0}, {side, 0}, {0, side}, {side, side}}};
  for (int k = 0; k < 200; ++k) sc.targets.push_back({pick(rng, 0, side), pick(rng, 0, side)});
  const int32_t spots[] = {side - 32768, side - 32767, -1,    0,    side / 2,
                           side,         side + 1,     32767, 32768};
  for (int32_t ax : spots)
    for (int32_t ay : spots) {
      double far = std::hypot(std::max(ax, side - ax), std::max(ay, side - ay));
      for (int32_t speed : {0, 1, 46339, 46340, 46341}) sc.agents.push_back({ax, ay, speed});
      for (int32_t d : {-1, 0, 1}) sc.agents.push_back({ax, ay, int32_t(std::floor(far)) + d});
    }
  return sc;
}
Scene edge_of_16_bits_inside(Rng &rng) { return edge_of_16_bits(rng, 32767); }
Scene edge_of_16_bits_beyond(Rng &rng) { return edge_of_16_bits(rng, 32768); }

struct SceneCase {
  const char *name;
  Scene (*make)(Rng &);
};
std::ostream &operator<<(std::ostream &o, const SceneCase &c) { return o << c.name; }

const SceneCase kScenes[] = {
    {"big_circle_at_origin", big_circle_at_origin},
    {"big_circle_at_corner", big_circle_at_corner},
    {"agents_far_outside", agents_far_outside},
    {"outliers_around_clump", outliers_around_clump},
    {"extreme_budget_and_speeds", extreme_budget_and_speeds},
    {"zero_reach", zero_reach},
    {"one_point", one_point},
    {"vertical_line", vertical_line},
    {"horizontal_line", horizontal_line},
    {"diagonal", diagonal},
    {"lattice_edges", lattice_edges},
    {"lattice_twins", lattice_twins},
    {"spread_below_2_pow_26", spread_below_2_pow_26},
    {"spread_above_2_pow_26", spread_above_2_pow_26},
    {"edge_of_16_bits_inside", edge_of_16_bits_inside},
    {"edge_of_16_bits_beyond", edge_of_16_bits_beyond},
};

using SceneThroughKernel = PerKernel<SceneCase>;

TEST_P(SceneThroughKernel, RowsAndCountProven) {
  Rng rng(20261220);
  for (int round = 0; round < 3; ++round) {
    Scene sc = param().make(rng);
    ASSERT_LE(sc.targets.size(), size_t(kMaxCount));
    ASSERT_LE(sc.agents.size(), size_t(kMaxCount));
    load(sc.budget, sc.agents, sc.targets);
    expect_proven_and_equal(param().name);
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneThroughKernel,
                         ::testing::Combine(::testing::ValuesIn(kKernels),
                                            ::testing::ValuesIn(kScenes)),
                         KernelAndName());

// The minimal scene of a crash once seen: an agent far right of a point of
// more than kWhole targets, its cell index past 32 bits before clamping.
TEST(Build, AgentFarRightOfAPointOfTargets) {
  load(0, {{INT_MAX, 0, 0}}, std::vector<Target>(kWhole + 1, Target{-5, 0}));
  expect_proven_and_equal("far right");
  EXPECT_EQ(res, 0);
}

// A grid scenario, then scenarios too small for a grid and one without
// targets: none may see the grid or rows of the one before.
TEST(Build, SmallScenariosAfterALargeOne) {
  Rng rng(5);
  Scene big = outliers_around_clump(rng);
  load(big.budget, big.agents, big.targets);
  expect_proven_and_equal("large");
  for (int size : {kWhole, 3, 0, kWhole + 1, 1}) {
    Scene sc{1, {}, {}};
    for (int k = 0; k < size; ++k) sc.targets.push_back({pick(rng, -9, 9), pick(rng, -9, 9)});
    for (int j = 0; j < 40; ++j)
      sc.agents.push_back({pick(rng, -9, 9), pick(rng, -9, 9), pick(rng, 0, 4)});
    load(sc.budget, sc.agents, sc.targets);
    expect_proven_and_equal("small");
    if (size <= kWhole) {
      EXPECT_EQ(gw * gh, 1);
    }
    EXPECT_EQ(cell[gw * gh], size);
  }
}

TEST(Build, RowsOfEveryLengthHoldTheirTargets) {
  // 300 targets on a line; agent 1 reaches all, agent 2 every target up to
  // 250, agent 3 three of them.
  std::vector<Target> targets;
  for (int k = 1; k <= 300; ++k) targets.push_back({k, 0});
  load(1, {{150, 0, 1000}, {0, 0, 250}, {10, 0, 1}}, targets);
  build();
  std::vector<int32_t> upto250;
  for (int k = 1; k <= 250; ++k) upto250.push_back(k);
  EXPECT_EQ(ca[1], 300);
  EXPECT_EQ(row_inputs(2), upto250);
  EXPECT_EQ(row_inputs(3), std::vector<int32_t>({9, 10, 11}));
}

TEST(Build, RowsHoldExactlyTheReachableTargets) {
  // A larger scenario first: its stale rows must not leak into the second.
  load(1, {{0, 0, 9}, {0, 0, 9}, {0, 0, 9}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  build();
  load(1, {{0, 0, 1}, {2, 0, 1}}, {{-5, 0}, {1, 0}, {3, 0}});
  build();
  EXPECT_EQ(row_inputs(1), std::vector<int32_t>({2}));
  EXPECT_EQ(row_inputs(2), std::vector<int32_t>({2, 3}));
}

}  // namespace
