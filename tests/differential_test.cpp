// The solver against an exhaustive search on many small random scenarios,
// solved back to back as in one run, so stale table entries and running
// stamps are exercised too.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

struct Family {
  const char *name;
  int max_agents, max_targets, spread, max_speed;
};
std::ostream &operator<<(std::ostream &o, const Family &c) { return o << c.name; }


class Differential : public ::testing::TestWithParam<Family> {};

TEST_P(Differential, AgreesWithExhaustiveSearch) {
  const Family &f = GetParam();
  std::mt19937 rng(20261220);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 1500; ++round) {
    std::vector<Agent> agents(pick(0, f.max_agents));
    std::vector<Target> targets(pick(0, f.max_targets));
    for (Agent &p : agents) p = {pick(-f.spread, f.spread), pick(-f.spread, f.spread),
                                 pick(-f.max_speed, f.max_speed)};
    for (Target &q : targets) q = {pick(-f.spread, f.spread), pick(-f.spread, f.spread)};
    int32_t budget = pick(-3, 3);
    load(budget, agents, targets);
    build();
    assign();
    ASSERT_EQ(res, brute_force(budget, agents, targets)) << "round " << round;
    ASSERT_TRUE(seating_valid()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Families, Differential,
                         ::testing::Values(Family{"tiny", 4, 4, 3, 2},
                                           Family{"sparse", 8, 8, 8, 1},
                                           Family{"dense", 8, 8, 3, 3},
                                           Family{"lopsided", 12, 5, 4, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
