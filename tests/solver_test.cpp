#include "solver.h"

#include <gtest/gtest.h>

#include <climits>

#include "reference.h"
#include "scenario.h"

namespace {

struct ReachCase {
  const char *name;
  int32_t t;
  Agent agent;
  Target target;
  bool reachable;
};
std::ostream &operator<<(std::ostream &o, const ReachCase &c) { return o << c.name; }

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
    // Just past the span where double squares are exact.
    {"wide_at_reach", 1, {-33554432, 0, 67108864}, {33554432, 0}, true},
    {"wide_one_beyond", 1, {-33554432, 0, 67108863}, {33554432, 0}, false},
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
    {"large_reach_short_of_diagonal", 65536, {INT_MIN, INT_MIN, 65536}, {INT_MAX, INT_MAX}, false},
};

class ReachTest : public ::testing::TestWithParam<ReachCase> {};

TEST_P(ReachTest, MatchesExactDistance) {
  const ReachCase &c = GetParam();
  load(c.t, {c.agent}, {c.target});
  EXPECT_EQ(reach(1, 1), c.reachable);
  build();
  EXPECT_EQ(ca[1], c.reachable ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReachTest, ::testing::ValuesIn(kReach),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(Build, RowsHoldExactlyTheReachableTargets) {
  // A larger scenario first: its stale rows must not leak into the second.
  load(1, {{0, 0, 9}, {0, 0, 9}, {0, 0, 9}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  build();
  load(1, {{0, 0, 1}, {2, 0, 1}}, {{-5, 0}, {1, 0}, {3, 0}});
  build();
  EXPECT_EQ(row_inputs(1), std::vector<int32_t>({2}));
  EXPECT_EQ(row_inputs(2), std::vector<int32_t>({2, 3}));
}

TEST(Build, LongRowsBecomeBitsetsWithTheSameTargets) {
  // 300 targets on a line; agent 1 reaches all, agent 2 every target up to
  // 250 (past the list capacity), agent 3 three of them.
  std::vector<Target> targets;
  for (int k = 1; k <= 300; ++k) targets.push_back({k, 0});
  load(1, {{150, 0, 1000}, {0, 0, 250}, {10, 0, 1}}, targets);
  build();
  EXPECT_GT(ca[1], list_cap);
  EXPECT_GT(ca[2], list_cap);
  EXPECT_LE(ca[3], list_cap);
  std::vector<int32_t> upto250;
  for (int k = 1; k <= 250; ++k) upto250.push_back(k);
  EXPECT_EQ(ca[1], 300);
  EXPECT_EQ(row_inputs(2), upto250);
  EXPECT_EQ(row_inputs(3), std::vector<int32_t>({9, 10, 11}));
}

struct AssignCase {
  const char *name;
  int32_t targets;
  std::vector<std::vector<int32_t>> lists;
  int32_t expected;
};
std::ostream &operator<<(std::ostream &o, const AssignCase &c) { return o << c.name; }

std::vector<int32_t> span(int32_t b, int32_t e) {
  std::vector<int32_t> v;
  for (int32_t k = b; k < e; ++k) v.push_back(k);
  return v;
}

const AssignCase kAssign[] = {
    {"reseats_first_agent", 2, {{0, 1}, {0}}, 2},
    {"empty_lists", 3, {{}, {}, {}}, 0},
    {"no_targets", 0, {{}, {}}, 0},
    {"no_agents", 4, {}, 0},
    {"all_on_one_target", 5, {{3}, {3}, {3}, {3}}, 1},
    {"more_agents_than_targets", 2, {{0, 1}, {0, 1}, {0, 1}, {1}}, 2},
    {"more_targets_than_agents", 6, {{0, 1, 2, 3, 4, 5}, {5}}, 2},
    {"failed_search_leaves_seats", 3, {{0}, {0}, {0, 1}, {2}}, 3},
    {"long_alternating_path", 4, {{0, 1}, {1, 2}, {2, 3}, {0}}, 4},
    // Rows past the list capacity of a 70-target scenario are bitsets.
    {"bitset_rows_reseat", 70, {span(0, 70), span(0, 69), {0}, span(60, 70)}, 4},
    {"bitset_rows_surplus",
     10,
     {span(0, 10), span(0, 10), span(0, 10), span(0, 10), span(0, 10), span(0, 10), span(0, 10),
      span(0, 10), span(0, 10), span(0, 10), span(0, 10), span(0, 10)},
     10},
};

class AssignTest : public ::testing::TestWithParam<AssignCase> {};

// The layer sets must be empty again after the stage, or the next scenario
// would start its phases with stale candidates.
bool layers_empty() {
  for (int level = 0; level < kCap; ++level)
    for (int w = 0; w < kWords; ++w)
      if (live[level][w]) return false;
  return true;
}

TEST_P(AssignTest, FindsLargestAssignment) {
  const AssignCase &c = GetParam();
  load_lists(c.targets, c.lists);
  assign();
  EXPECT_EQ(res, c.expected);
  EXPECT_TRUE(certify());
  EXPECT_TRUE(layers_empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AssignTest, ::testing::ValuesIn(kAssign),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(Assign, ReseatingExampleMovesFirstAgent) {
  load_lists(2, {{0, 1}, {0}});
  assign();
  EXPECT_EQ(to[0], 2);
  EXPECT_EQ(to[1], 1);
}

// A chain that every seating method has to walk whole. Targets at x = 0 and
// x = 2, 4, ..., 2 * (kMaxCount - 1); agent j (1 <= j < kMaxCount - 1) stands
// between targets 2j and 2j + 2 and reaches both. One agent reaches only the
// target at 0 and another the targets at 0 and 2, entered last. Every agent
// can be seated, but only if the chain agents all move one target up: an
// augmenting path through every agent, kMaxCount calls deep.
void load_chain() {
  std::vector<Agent> agents;
  std::vector<Target> targets;
  for (int k = 0; k < kMaxCount; ++k) targets.push_back({2 * k, 0});
  agents.push_back({-1, 0, 1});
  for (int j = 1; j < kMaxCount - 1; ++j) agents.push_back({2 * j + 1, 0, 1});
  agents.push_back({1, 0, 1});
  load(1, agents, targets);
}

TEST(Assign, ChainOfFullSizeNestsThroughEveryAgent) {
  load_chain();
  build();
  assign();
  EXPECT_EQ(res, kMaxCount);
  EXPECT_TRUE(certify());
}

// The certificate must reject a seating that is not an assignment or not
// largest: each corruption of a proven result below is caught.
class Certificate : public ::testing::Test {
 protected:
  void SetUp() override {
    // Agents 1..4 and 5 targets on a line, with re-seating needed: a
    // largest assignment of 4.
    load(1, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {-9, 0, 0}},
         {{-1, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    build();
    assign();
    ASSERT_EQ(res, 4);
    ASSERT_TRUE(certify());
  }
  int32_t seated_agent() {
    for (int32_t j = 1; j <= n; ++j)
      if (seat[j] >= 0) return j;
    return 0;
  }
};

TEST_F(Certificate, RejectsAnUnseatedAgentWithAFreeWayIn) {
  int32_t j = seated_agent();
  to[seat[j]] = 0, seat[j] = -1, --res;  // still an assignment, but one short
  EXPECT_FALSE(certify());
}

TEST_F(Certificate, RejectsACountOffByOne) {
  ++res;
  EXPECT_FALSE(certify());
  res -= 2;
  EXPECT_FALSE(certify());
}

TEST_F(Certificate, RejectsATargetOutsideTheRow) {
  int32_t j = seated_agent(), k = 0;
  while (k < m && (in_row(j, k) || to[k] != 0)) ++k;
  ASSERT_LT(k, m);
  to[seat[j]] = 0, seat[j] = k, to[k] = j;
  EXPECT_FALSE(certify());
}

TEST_F(Certificate, RejectsATargetHeldTwice) {
  int32_t j = seated_agent(), h = j + 1;
  while (h <= n && seat[h] < 0) ++h;
  ASSERT_LE(h, n);
  seat[h] = seat[j];  // to still names j
  EXPECT_FALSE(certify());
}

TEST(Reference, StampsRestartBeforeTheyWouldWrap) {
  // Stale stamps equal to the first stamps after the restart: unless u is
  // cleared at the restart, those agents look already entered and are skipped.
  for (int j = 0; j < kCap; ++j) reference::u[j] = j % 4 + 1;
  reference::seed = INT32_MAX - 2;
  load(1, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {-1, 0, 0}},
       {{-1, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
  reference::build();
  reference::assign();
  EXPECT_EQ(reference::res, 5);
  EXPECT_GT(reference::seed, 0);
  EXPECT_LT(reference::seed, 10);
}

TEST(Reference, ChainOfFullSizeNestsThroughEveryAgent) {
  load_chain();
  reference::build();
  reference::assign();
  EXPECT_EQ(reference::res, kMaxCount);
}

}  // namespace
