// The assignment stage on rows of equal length along a line, the shape that
// leaves a plain greedy seating far from largest, against the reference
// method; its repeatability; and its entry checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "reference.h"
#include "scenario.h"
#include "solver.h"

namespace {

enum class Shuffle { kRuns, kAll, kTargetsToo, kReversed };
enum class Ends { kFirstRunShared, kBothRunsShared };

struct EqualRowsCase {
  const char *name;
  int32_t agents;
  int32_t extra;    // rows longer than list_cap by this, or -1 for half of it
  Shuffle shuffle;  // of the agents (and targets) in the input
  Ends ends;
  int32_t surplus;  // more agents on the first run, that no seat is left for
};
std::ostream &operator<<(std::ostream &o, const EqualRowsCase &c) { return o << c.name; }

// Targets at x = 2k, k = 1..agents. Agent j reaches the run of `length`
// targets that ends at target max(j, length) (kFirstRunShared), or the run
// around it clamped to the line (kBothRunsShared): every row has the same
// length and agent j -> target j seats everyone.
void load_equal_rows(const EqualRowsCase &c, std::mt19937 &rng) {
  // As long as the longest list row; with one word of targets, where every
  // row is a bitset, runs of 4.
  int32_t words = (c.agents + 63) / 64, cap = words > 1 ? list_cap_of(words) : 4;
  int32_t length = std::min(c.agents, c.extra < 0 ? cap / 2 : cap + c.extra);
  std::vector<Agent> agents;
  for (int32_t j = 1; j <= c.agents + c.surplus; ++j) {
    int32_t end = std::max(std::min(j, c.agents), length);
    if (c.ends == Ends::kBothRunsShared) end = std::clamp(j + length / 2, length, c.agents);
    if (j > c.agents) end = length;
    agents.push_back({2 * end - length + 1, 0, length - 1});
  }
  std::vector<Target> targets;
  for (int32_t k = 1; k <= c.agents; ++k) targets.push_back({2 * k, 0});
  switch (c.shuffle) {
    case Shuffle::kRuns:
      for (size_t b = 0; b < agents.size(); b += 16)
        std::shuffle(agents.begin() + long(b),
                     agents.begin() + long(std::min(b + 16, agents.size())), rng);
      break;
    case Shuffle::kTargetsToo:
      std::shuffle(targets.begin(), targets.end(), rng);
      [[fallthrough]];
    case Shuffle::kAll:
      std::shuffle(agents.begin(), agents.end(), rng);
      break;
    case Shuffle::kReversed:
      std::reverse(agents.begin(), agents.end());
      break;
  }
  load(1, agents, targets);
}

const EqualRowsCase kEqualRows[] = {
    {"list_rows_in_runs", 200, 0, Shuffle::kRuns, Ends::kFirstRunShared, 0},
    {"list_rows_all_shuffled", 200, 0, Shuffle::kAll, Ends::kFirstRunShared, 0},
    {"list_rows_targets_shuffled", 200, 0, Shuffle::kTargetsToo, Ends::kFirstRunShared, 0},
    {"list_rows_reversed", 200, 0, Shuffle::kReversed, Ends::kFirstRunShared, 0},
    {"bitset_rows_in_runs", 200, 1, Shuffle::kRuns, Ends::kFirstRunShared, 0},
    {"bitset_rows_all_shuffled", 200, 1, Shuffle::kAll, Ends::kFirstRunShared, 0},
    {"half_rows_targets_shuffled", 200, -1, Shuffle::kTargetsToo, Ends::kFirstRunShared, 0},
    {"both_ends_shared", 200, 0, Shuffle::kAll, Ends::kBothRunsShared, 0},
    {"both_ends_shared_bitset_rows", 200, 1, Shuffle::kAll, Ends::kBothRunsShared, 0},
    {"surplus_on_the_first_run", 200, 0, Shuffle::kAll, Ends::kFirstRunShared, 7},
    {"surplus_bitset_rows", 200, 1, Shuffle::kRuns, Ends::kBothRunsShared, 9},
    {"one_word_of_targets", 60, 0, Shuffle::kAll, Ends::kFirstRunShared, 3},
};

class EqualRows : public ::testing::TestWithParam<EqualRowsCase> {};

// Every target is taken, whatever the surplus; the count agrees with the
// reference and is proven, on several shuffles of each case.
TEST_P(EqualRows, SeatsEveryTargetAsTheReferenceDoes) {
  const EqualRowsCase &c = GetParam();
  std::mt19937 rng(29);
  for (int round = 0; round < 5; ++round) {
    load_equal_rows(c, rng);
    build();
    assign();
    EXPECT_EQ(res, c.agents) << "round " << round;
    EXPECT_EQ(prove(), Proof::kProven) << "round " << round;
    reference::build();
    reference::assign();
    EXPECT_EQ(res, reference::res) << "round " << round;
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualRows, ::testing::ValuesIn(kEqualRows),
                         [](const auto &tp) { return std::string(tp.param.name); });

// A second run on the same rows gives the same seating, and the layer sets
// are left empty by both, on shapes that take the seating alone, the detour
// passes and the layered phases.
TEST(Assign, RunTwiceGivesTheSameSeating) {
  std::mt19937 rng(31);
  for (const EqualRowsCase &c : kEqualRows) {
    load_equal_rows(c, rng);
    build();
    assign();
    int32_t first = res;
    std::vector<int32_t> seats(seat + 1, seat + n + 1), holders(to, to + m);
    EXPECT_TRUE(layers_empty()) << c.name;
    assign();
    EXPECT_EQ(res, first) << c.name;
    EXPECT_EQ(std::vector<int32_t>(seat + 1, seat + n + 1), seats) << c.name;
    EXPECT_EQ(std::vector<int32_t>(to, to + m), holders) << c.name;
    EXPECT_TRUE(layers_empty()) << c.name;
  }
}

// Each inconsistent capacity stops the stage before it reads a row. These
// tests link a copy of the solver with its assertions, in every build type.
#ifdef NDEBUG
#error "the solver tests need the solver's assertions (solver_checked in tests/CMakeLists.txt)"
#endif
struct CapacityCase {
  const char *name;
  void (*spoil)();
};
std::ostream &operator<<(std::ostream &o, const CapacityCase &c) { return o << c.name; }

const CapacityCase kCapacities[] = {
    {"too_many_agents", [] { n = kMaxCount + 1; }},
    {"negative_agents", [] { n = -1; }},
    {"too_many_targets", [] { m = kMaxCount + 1; }},
    {"words_not_of_targets", [] { nw = nw + 1; }},
    {"list_cap_not_of_words", [] { list_cap = list_cap + 1; }},
    {"row_longer_than_targets", [] { ca[1] = m + 1; }},
    {"negative_row", [] { ca[2] = -1; }},
};

class Capacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(Capacity, StopsTheStage) {
  load_lists(70, {{0, 1}, {1, 2}, {2, 3}});
  GetParam().spoil();
  EXPECT_DEATH(assign(), "Assertion");
}

INSTANTIATE_TEST_SUITE_P(Cases, Capacity, ::testing::ValuesIn(kCapacities),
                         [](const auto &tp) { return std::string(tp.param.name); });

}  // namespace
