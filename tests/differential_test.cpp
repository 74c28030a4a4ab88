// The solver, with each distance kernel, against an exhaustive search on many
// small random scenarios and against the plain reference method on larger
// and harder ones, solved back to back as in one run, so stale table entries
// are exercised too.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

struct Drawn {
  int32_t budget;
  std::vector<Agent> agents;
  std::vector<Target> targets;
};

// A random scenario of family f, with speeds from min_speed and a budget in
// [budget_lo, budget_hi]; loaded into the tables too.
Drawn draw(std::mt19937 &rng, const Family &f, int min_speed, int budget_lo, int budget_hi) {
  Drawn d{0, std::vector<Agent>(pick(rng, 0, f.max_agents)),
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
    Drawn d = draw(rng, f, -f.max_speed, -3, 3);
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

// Shapes that defeat greedy seating or force long alternating paths.
TEST(Hard, NestedReachInShuffledOrder) {
  // Agent j reaches exactly the targets 1..j, agents in random order.
  std::mt19937 rng(3);
  std::vector<Agent> agents;
  std::vector<Target> targets;
  for (int k = 1; k <= 400; ++k) targets.push_back({2 * k, 0});
  for (int j = 1; j <= 400; ++j) agents.push_back({1, 0, 2 * j - 1});
  std::shuffle(agents.begin(), agents.end(), rng);
  load(1, agents, targets);
  EXPECT_EQ(solve_both(), 400);
}

TEST(Hard, ShuffledChain) {
  // Agent j stands between targets j and j + 1; one extra target at the end.
  std::mt19937 rng(5);
  std::vector<Agent> agents;
  std::vector<Target> targets;
  for (int k = 1; k <= 501; ++k) targets.push_back({2 * k, 0});
  for (int j = 1; j <= 500; ++j) agents.push_back({2 * j + 1, 0, 1});
  std::shuffle(agents.begin(), agents.end(), rng);
  load(1, agents, targets);
  EXPECT_EQ(solve_both(), 500);
}

TEST(Hard, BoundaryRing) {
  // Targets exactly at the reach and one unit beyond, around every agent.
  std::vector<Agent> agents;
  std::vector<Target> targets;
  for (int j = 0; j < 150; ++j) {
    int cx = (j % 10) * 40, cy = (j / 10) * 40;
    agents.push_back({cx, cy, 5});
    targets.push_back({cx + 3, cy + 4});
    targets.push_back({cx - 4, cy + 4});
  }
  agents.push_back({10000, 10000, 0});
  load(1, agents, targets);
  EXPECT_EQ(solve_both(), 150);
}

// Wide scenarios (coordinates far past 2^26, where doubles are not exact)
// with targets exactly at the reach and one unit beyond: only the exact test
// can tell them apart.
TEST(Hard, WideBoundaryPairs) {
  std::mt19937 rng(13);
  std::vector<Agent> agents;
  std::vector<Target> targets;
  for (int j = 0; j < 120; ++j) {
    int32_t k = pick(rng, 1, 1 << 27), cx = pick(rng, -(1 << 30), 1 << 29),
            cy = pick(rng, -(1 << 30), 1 << 29);
    agents.push_back({cx, cy, 5 * k});
    targets.push_back({cx + 3 * k, cy + 4 * k});      // exactly at the reach
    targets.push_back({cx + 3 * k + 1, cy + 4 * k});  // one unit beyond
  }
  load(1, agents, targets);
  int32_t count = solve_both();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(count, 120);  // every agent has a target of its own at its reach
}

// Largest assignment of arbitrary rows by plain augmenting searches, for
// rows that no geometry produces.
int plain_count(int targets, const std::vector<std::vector<int32_t>> &rows) {
  std::vector<int> holder(size_t(targets), -1);
  std::vector<char> seen;
  std::function<bool(int)> search = [&](int j) {
    for (int32_t k : rows[size_t(j)]) {
      if (seen[size_t(k)]) continue;
      seen[size_t(k)] = 1;
      if (holder[size_t(k)] < 0 || search(holder[size_t(k)])) return holder[size_t(k)] = j, true;
    }
    return false;
  };
  int count = 0;
  for (size_t j = 0; j < rows.size(); ++j) {
    seen.assign(size_t(targets), 0);
    count += search(int(j));
  }
  return count;
}

// Random rows of every density, list and bitset rows mixed, run back to back.
TEST(Assign, ArbitraryRowsAgreeWithPlainSearch) {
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
    ASSERT_EQ(res, plain_count(targets, rows)) << "round " << round;
    ASSERT_EQ(prove_count(), Proof::kProven) << "round " << round;
  }
}

// Degenerate target layouts for the grid: one spot, one vertical line, one
// horizontal line, each with agents scattered around at every distance.
TEST(Hard, DegenerateTargetLayouts) {
  std::mt19937 rng(11);
  for (int layout = 0; layout < 3; ++layout) {
    std::vector<Agent> agents;
    std::vector<Target> targets;
    for (int k = 0; k < 200; ++k) {
      int along = pick(rng, -500, 500);
      targets.push_back(layout == 0   ? Target{7, 7}
                        : layout == 1 ? Target{7, along}
                                      : Target{along, 7});
    }
    agents.reserve(150);
    for (int j = 0; j < 150; ++j)
      agents.push_back({pick(rng, -900, 900), pick(rng, -900, 900), pick(rng, 0, 600)});
    load(1, agents, targets);
    solve_both();
    ASSERT_FALSE(HasFailure()) << "layout " << layout;
  }
}

}  // namespace
