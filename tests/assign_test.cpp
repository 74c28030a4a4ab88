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

enum class Shuffle { kRuns, kAll, kTargetsToo, kReversed, kMirrored };
enum class Ends { kFirstRunShared, kBothRunsShared, kSurplusOnTheLastRun };

struct EqualRowsCase {
  const char *name;
  int32_t agents;
  int32_t extra;    // rows longer than 4 per word of targets by this, or -1 for half of it
  Shuffle shuffle;  // of the agents (and targets) in the input
  Ends ends;
  int32_t surplus;  // more agents on the first run, that no seat is left for
};
std::ostream &operator<<(std::ostream &o, const EqualRowsCase &c) { return o << c.name; }

// Targets at x = 2k, k = 1..agents. Agent j reaches the run of `length`
// targets that ends at target max(j, length) (kFirstRunShared), or the run
// around it clamped to the line (kBothRunsShared): every row has the same
// length and agent j -> target j seats everyone. Surplus agents take the
// first run, or the last (kSurplusOnTheLastRun).
void load_equal_rows(const EqualRowsCase &c, std::mt19937 &rng) {
  // Runs of 4 targets a word of targets; with one word, runs of 4.
  int32_t words = (c.agents + 63) / 64, cap = words > 1 ? 4 * words : 4;
  int32_t length = std::min(c.agents, c.extra < 0 ? cap / 2 : cap + c.extra);
  std::vector<Agent> agents;
  for (int32_t j = 1; j <= c.agents + c.surplus; ++j) {
    int32_t end = std::max(std::min(j, c.agents), length);
    if (c.ends == Ends::kBothRunsShared) end = std::clamp(j + length / 2, length, c.agents);
    if (j > c.agents) end = c.ends == Ends::kSurplusOnTheLastRun ? c.agents : length;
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
    case Shuffle::kMirrored:  // left for right: a choice that leans costs differently
      std::shuffle(agents.begin(), agents.end(), rng);
      for (Agent &g : agents) g.x = -g.x;
      for (Target &p : targets) p.x = -p.x;
      break;
  }
  load(1, agents, targets);
}

const EqualRowsCase kEqualRows[] = {
    {"runs_4_a_word_in_runs", 200, 0, Shuffle::kRuns, Ends::kFirstRunShared, 0},
    {"runs_4_a_word_all_shuffled", 200, 0, Shuffle::kAll, Ends::kFirstRunShared, 0},
    {"runs_4_a_word_targets_shuffled", 200, 0, Shuffle::kTargetsToo, Ends::kFirstRunShared, 0},
    {"runs_4_a_word_reversed", 200, 0, Shuffle::kReversed, Ends::kFirstRunShared, 0},
    {"runs_past_4_a_word_in_runs", 200, 1, Shuffle::kRuns, Ends::kFirstRunShared, 0},
    {"runs_past_4_a_word_all_shuffled", 200, 1, Shuffle::kAll, Ends::kFirstRunShared, 0},
    {"runs_2_a_word_targets_shuffled", 200, -1, Shuffle::kTargetsToo, Ends::kFirstRunShared, 0},
    {"both_ends_shared", 200, 0, Shuffle::kAll, Ends::kBothRunsShared, 0},
    {"both_ends_shared_runs_past_4_a_word", 200, 1, Shuffle::kAll, Ends::kBothRunsShared, 0},
    {"surplus_on_the_first_run", 200, 0, Shuffle::kAll, Ends::kFirstRunShared, 7},
    {"surplus_runs_past_4_a_word", 200, 1, Shuffle::kRuns, Ends::kBothRunsShared, 9},
    {"one_word_of_targets", 60, 0, Shuffle::kAll, Ends::kFirstRunShared, 3},
    // One more agent on the last run: no target is listed once, nothing is
    // forced, and every tie of the seating matters.
    {"surplus_on_the_last_run", 200, 0, Shuffle::kAll, Ends::kSurplusOnTheLastRun, 1},
    {"surplus_on_the_last_run_mirrored", 200, 0, Shuffle::kMirrored, Ends::kSurplusOnTheLastRun, 1},
    {"runs_past_4_a_word_mirrored", 200, 1, Shuffle::kMirrored, Ends::kFirstRunShared, 0},
};

class EqualRows : public ::testing::TestWithParam<EqualRowsCase> {};

// Every target is taken, whatever the surplus; the count agrees with the
// reference and is proven, on several shuffles of each case.
TEST_P(EqualRows, SeatsEveryTargetAsTheReferenceDoes) {
  const EqualRowsCase &c = GetParam();
  std::mt19937 rng(29);
  for (int round = 0; round < 5; ++round) {
    load_equal_rows(c, rng);
    expect_proven_and_equal("round " + std::to_string(round));
    EXPECT_EQ(res, c.agents) << "round " << round;  // the reference leaves res alone
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualRows, ::testing::ValuesIn(kEqualRows),
                         [](const auto &tp) { return std::string(tp.param.name); });

// Shapes along a line that a search for slow structure ran into: agents in
// `copies` on every `step`-th target, each reaching a run of `length`
// targets (every other agent `length2`, when set) that ends at its target or
// is centred on it, clipped to the line; more agents than the line has
// room for, when `surplus`; shuffled in blocks of `block` (0: all), and the
// whole mirrored. The count must agree with the reference and be proven.
struct LineCase {
  const char *name;
  int32_t targets, copies, step, length, length2;
  bool centred;
  int32_t surplus, block;
  bool mirrored;
};
std::ostream &operator<<(std::ostream &o, const LineCase &c) { return o << c.name; }

void load_line(const LineCase &c, std::mt19937 &rng) {
  std::vector<Agent> agents;
  for (int32_t k = 1; k <= c.targets; k += c.step)
    for (int32_t i = 0; i < c.copies; ++i) {
      int32_t length = c.length2 && agents.size() % 2 ? c.length2 : c.length;
      int32_t lo = c.centred ? std::max(1, k - length / 2) : std::max(1, k - length + 1);
      int32_t hi = c.centred ? std::min(c.targets, k + length / 2) : std::max(k, length);
      agents.push_back({lo + hi, 0, hi - lo});
    }
  for (int32_t i = 0; i < c.surplus; ++i) agents.push_back(agents[size_t(i) % agents.size()]);
  size_t block = c.block > 0 ? size_t(c.block) : agents.size();
  for (size_t b = 0; b < agents.size(); b += block)
    std::shuffle(agents.begin() + long(b),
                 agents.begin() + long(std::min(b + block, agents.size())), rng);
  std::vector<Target> targets;
  for (int32_t k = 1; k <= c.targets; ++k) targets.push_back({2 * k, 0});
  if (c.mirrored) {
    for (Agent &g : agents) g.x = -g.x;
    for (Target &p : targets) p.x = -p.x;
  }
  load(1, agents, targets);
}

const LineCase kLines[] = {
    {"twins_in_blocks", 300, 2, 2, 60, 0, false, 0, 16, false},
    {"twins_in_blocks_mirrored", 300, 2, 2, 60, 0, false, 0, 16, true},
    {"twins_past_4_a_word", 300, 2, 2, 21, 0, false, 0, 0, false},
    {"centred_two_lengths", 300, 1, 1, 60, 24, true, 0, 0, false},
    {"centred_two_lengths_mirrored", 300, 1, 1, 60, 24, true, 0, 0, true},
    {"stair_with_surplus", 285, 1, 1, 20, 0, false, 15, 16, false},
    {"every_third_target_thrice", 300, 3, 3, 9, 0, true, 7, 0, false},
    {"twins_one_target_past_a_word", 65, 2, 2, 63, 0, false, 0, 0, true},
};

class Lines : public ::testing::TestWithParam<LineCase> {};

TEST_P(Lines, AgreeWithTheReference) {
  const LineCase &c = GetParam();
  std::mt19937 rng(37);
  for (int round = 0; round < 3; ++round) {
    load_line(c, rng);
    expect_proven_and_equal("round " + std::to_string(round));
    ASSERT_FALSE(HasFailure()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Lines, ::testing::ValuesIn(kLines),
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
