// The solver, with each distance kernel, against an exhaustive search on many
// small random scenarios and against the plain reference method on larger
// and harder ones, solved back to back as in one run, so stale table entries
// are exercised too.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "reference.h"
#include "scenario.h"
#include "solver.h"

namespace {

// Reach with plain 64-bit arithmetic: exact for the small values used here.
bool small_reach(int32_t budget, const Agent &p, const Target &q) {
  int64_t dx = p.x - q.x, dy = p.y - q.y, r = int64_t(budget) * p.s;
  return dx * dx + dy * dy <= r * r;
}

// Largest assignment by dynamic programming over the set of used targets.
int brute_force(int32_t budget, const std::vector<Agent> &agents,
                const std::vector<Target> &targets) {
  size_t width = targets.size();
  std::vector<int> best(size_t(1) << width, -1);
  best[0] = 0;
  for (const Agent &p : agents) {
    std::vector<int> next = best;
    for (size_t used = 0; used < best.size(); ++used) {
      if (best[used] < 0) continue;
      for (size_t k = 0; k < width; ++k)
        if (!(used >> k & 1) && small_reach(budget, p, targets[k]))
          next[used | size_t(1) << k] = std::max(next[used | size_t(1) << k], best[used] + 1);
    }
    best = next;
  }
  return *std::max_element(best.begin(), best.end());
}

// Solves the loaded scenario with the solver and with the reference method;
// returns the reference's count after checking that both agree.
int32_t solve_both() {
  build();
  assign();
  EXPECT_EQ(prove(), Proof::kProven);
  reference::build();
  reference::assign();
  for (int j = 1; j <= n; ++j)
    EXPECT_EQ(row_inputs(j),
              std::vector<int32_t>(reference::a[j], reference::a[j] + reference::ca[j]))
        << "row of agent " << j;
  EXPECT_EQ(res, reference::res);
  return reference::res;
}

struct Family {
  const char *name;
  int max_agents, max_targets, spread, max_speed;
};
std::ostream &operator<<(std::ostream &o, const Family &f) { return o << f.name; }

// A random scenario of family f, with speeds from min_speed and a budget in
// [budget_lo, budget_hi]; loaded into the tables too.
Scene draw(std::mt19937 &rng, const Family &f, int min_speed, int budget_lo, int budget_hi) {
  Scene d{0, std::vector<Agent>(pick(rng, 0, f.max_agents)),
          std::vector<Target>(pick(rng, 0, f.max_targets))};
  for (Agent &p : d.agents)
    p = {pick(rng, -f.spread, f.spread), pick(rng, -f.spread, f.spread),
         pick(rng, min_speed, f.max_speed)};
  for (Target &q : d.targets) q = {pick(rng, -f.spread, f.spread), pick(rng, -f.spread, f.spread)};
  d.budget = pick(rng, budget_lo, budget_hi);
  load(d.budget, d.agents, d.targets);
  return d;
}

using Small = PerKernel<Family>;

TEST_P(Small, AgreesWithExhaustiveSearch) {
  const Family &f = param();
  std::mt19937 rng(20261220);
  for (int round = 0; round < 1500; ++round) {
    Scene d = draw(rng, f, -f.max_speed, -3, 3);
    ASSERT_EQ(solve_both(), brute_force(d.budget, d.agents, d.targets)) << "round " << round;
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, Small,
                         ::testing::Combine(::testing::ValuesIn(kKernels),
                                            ::testing::Values(Family{"tiny", 4, 4, 3, 2},
                                                              Family{"sparse", 8, 8, 8, 1},
                                                              Family{"dense", 8, 8, 3, 3},
                                                              Family{"lopsided", 12, 5, 4, 2})),
                         KernelAndName());

using Medium = PerKernel<Family>;

TEST_P(Medium, AgreesWithReference) {
  const Family &f = param();
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    draw(rng, f, 0, 1, 2);
    solve_both();
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Families, Medium,
    ::testing::Combine(::testing::ValuesIn(kKernels),
                       ::testing::Values(Family{"sparse", 300, 300, 1000, 40},
                                         Family{"dense", 300, 300, 100, 60},
                                         Family{"surplus", 300, 120, 50, 60},
                                         Family{"few_agents", 60, 400, 200, 80},
                                         Family{"wide", 200, 200, 2000000000, 400000000})),
    KernelAndName());

// Shapes that defeat greedy seating or force long alternating paths, and
// degenerate target layouts for the grid.
Scene nested_reach_in_shuffled_order(std::mt19937 &rng) {
  // Agent j reaches exactly the targets 1..j, agents in random order.
  Scene sc{1, {}, {}};
  for (int k = 1; k <= 400; ++k) sc.targets.push_back({2 * k, 0});
  for (int j = 1; j <= 400; ++j) sc.agents.push_back({1, 0, 2 * j - 1});
  std::shuffle(sc.agents.begin(), sc.agents.end(), rng);
  return sc;
}

Scene shuffled_chain(std::mt19937 &rng) {
  // Agent j stands between targets j and j + 1; one extra target at the end.
  Scene sc{1, {}, {}};
  for (int k = 1; k <= 501; ++k) sc.targets.push_back({2 * k, 0});
  for (int j = 1; j <= 500; ++j) sc.agents.push_back({2 * j + 1, 0, 1});
  std::shuffle(sc.agents.begin(), sc.agents.end(), rng);
  return sc;
}

Scene boundary_ring(std::mt19937 &) {
  // Targets exactly at the reach and one unit beyond, around every agent.
  Scene sc{1, {}, {}};
  for (int j = 0; j < 150; ++j) {
    int cx = (j % 10) * 40, cy = (j / 10) * 40;
    sc.agents.push_back({cx, cy, 5});
    sc.targets.push_back({cx + 3, cy + 4});
    sc.targets.push_back({cx - 4, cy + 4});
  }
  sc.agents.push_back({10000, 10000, 0});
  return sc;
}

// Coordinates far past 2^26, where doubles are not exact, with targets
// exactly at the reach and one unit beyond: only the exact test can tell
// them apart.
Scene wide_boundary_pairs(std::mt19937 &rng) {
  Scene sc{1, {}, {}};
  for (int j = 0; j < 120; ++j) {
    int32_t k = pick(rng, 1, 1 << 27), cx = pick(rng, -(1 << 30), 1 << 29),
            cy = pick(rng, -(1 << 30), 1 << 29);
    sc.agents.push_back({cx, cy, 5 * k});
    sc.targets.push_back({cx + 3 * k, cy + 4 * k});      // exactly at the reach
    sc.targets.push_back({cx + 3 * k + 1, cy + 4 * k});  // one unit beyond
  }
  return sc;
}

// Targets on one spot (layout 0), a vertical line (1) or a horizontal one
// (2), with agents scattered around at every distance.
Scene degenerate_layout(std::mt19937 &rng, int layout) {
  Scene sc{1, {}, {}};
  for (int k = 0; k < 200; ++k) {
    int along = pick(rng, -500, 500);
    sc.targets.push_back(layout == 0   ? Target{7, 7}
                         : layout == 1 ? Target{7, along}
                                       : Target{along, 7});
  }
  for (int j = 0; j < 150; ++j)
    sc.agents.push_back({pick(rng, -900, 900), pick(rng, -900, 900), pick(rng, 0, 600)});
  return sc;
}
Scene one_spot(std::mt19937 &rng) { return degenerate_layout(rng, 0); }
Scene vertical_line(std::mt19937 &rng) { return degenerate_layout(rng, 1); }
Scene horizontal_line(std::mt19937 &rng) { return degenerate_layout(rng, 2); }

struct HardCase {
  const char *name;
  Scene (*make)(std::mt19937 &);
  int32_t count;  // what the shape makes the count, or -1: the reference's
};

const HardCase kHard[] = {
    {"nested_reach_in_shuffled_order", nested_reach_in_shuffled_order, 400},
    {"shuffled_chain", shuffled_chain, 500},
    {"boundary_ring", boundary_ring, 150},
    {"wide_boundary_pairs", wide_boundary_pairs, 120},  // every agent has a target at its reach
    {"one_spot", one_spot, -1},
    {"vertical_line", vertical_line, -1},
    {"horizontal_line", horizontal_line, -1},
};

// Back to back, as in one run: no shape may see the rows of the one before.
TEST(Hard, ShapesAgreeWithReference) {
  std::mt19937 rng(3);
  for (const HardCase &c : kHard) {
    Scene sc = c.make(rng);
    load(sc.budget, sc.agents, sc.targets);
    int32_t count = solve_both();
    ASSERT_FALSE(HasFailure()) << c.name;
    if (c.count >= 0) {
      EXPECT_EQ(count, c.count) << c.name;
    }
  }
}

// The reference's count for rows given as the solver numbers targets, from
// 0; the reference numbers them from 1.
int32_t reference_count(const std::vector<std::vector<int32_t>> &rows) {
  for (size_t j = 0; j < rows.size(); ++j) {
    reference::ca[j + 1] = int32_t(rows[j].size());
    for (size_t i = 0; i < rows[j].size(); ++i) reference::a[j + 1][i] = rows[j][i] + 1;
  }
  reference::assign();
  return reference::res;
}

// Random rows of every density, list and bitset rows mixed, run back to back:
// rows that no geometry produces.
TEST(Assign, ArbitraryRowsAgreeWithReference) {
  std::mt19937 rng(17);
  for (int round = 0; round < 300; ++round) {
    int agents = pick(rng, 0, 250), targets = pick(rng, 0, 250), density = pick(rng, 0, 100);
    std::vector<std::vector<int32_t>> rows(static_cast<size_t>(agents));
    for (auto &row : rows) {
      int bound =
          pick(rng, 0, 3) == 0 ? targets : std::min(targets, pick(rng, 1, 8));  // some rows short
      for (int k = 0; k < bound; ++k)
        if (pick(rng, 0, 99) < density) row.push_back(k);
    }
    load_lists(targets, rows);
    assign();
    ASSERT_EQ(res, reference_count(rows)) << "round " << round;
    ASSERT_EQ(prove_count(), Proof::kProven) << "round " << round;
  }
}

}  // namespace
