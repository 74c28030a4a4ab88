// The assignment stage and the certificate, on rows loaded by hand and on
// built ones.
#include "solver.h"

#include <gtest/gtest.h>

#include <climits>

#include "reference.h"
#include "scenario.h"

namespace {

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

TEST_P(AssignTest, FindsLargestAssignment) {
  const AssignCase &c = GetParam();
  load_lists(c.targets, c.lists);
  assign();
  EXPECT_EQ(res, c.expected);
  EXPECT_EQ(prove_count(), Proof::kProven);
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
  targets.reserve(kMaxCount);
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
  EXPECT_EQ(prove(), Proof::kProven);
}

// The certificate must reject rows that are not the reachable targets, a
// seating that is not an assignment over the rows, and one that is not
// largest: each corruption of a proven result below is caught by the check
// named, the checks before it passing. Rows come in two widths: two words,
// once far targets (reached by no one) make the scenario that wide, and one
// word otherwise.
enum class RowForm { kTwoWords, kOneWord };

class Certificate : public ::testing::TestWithParam<RowForm> {
 protected:
  void SetUp() override {
    // Agents 1..4 and 5 targets on a line, with re-seating needed: a
    // largest assignment of 4; agent 5 reaches nothing.
    std::vector<Target> targets = {{-1, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    if (GetParam() == RowForm::kTwoWords)
      for (int32_t k = 0; k < kWhole; ++k) targets.push_back({1000 + k, 1000});
    load(1, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {-9, 0, 0}}, targets);
    build();
    assign();
    ASSERT_EQ(res, 4);
    ASSERT_EQ(prove(), Proof::kProven);
    ASSERT_EQ(nw, GetParam() == RowForm::kTwoWords ? 2 : 1);
  }
  int32_t seated_agent() {
    for (int32_t j = 1; j <= n; ++j)
      if (seat[j] >= 0) return j;
    return 0;
  }
  // A seated agent with a row of two targets or more.
  int32_t agent_with_spare() {
    for (int32_t j = 1; j <= n; ++j)
      if (seat[j] >= 0 && ca[j] >= 2) return j;
    return 0;
  }
  // A target of row j other than its seat.
  int32_t spare_of(int32_t j) {
    for (int32_t k = 0; k < m; ++k)
      if (k != seat[j] && row_has(j, k)) return k;
    return -1;
  }
  void drop_target(int32_t j, int32_t k) {
    bits[j][k >> 6] &= ~(uint64_t(1) << (k & 63));
    --ca[j];
  }
  // Into an empty row.
  void add_target(int32_t j, int32_t k) {
    bits[j][k >> 6] |= uint64_t(1) << (k & 63), used0[j] = used1[j] = k >> 6;
    ++ca[j];
  }
};

INSTANTIATE_TEST_SUITE_P(Forms, Certificate,
                         ::testing::Values(RowForm::kTwoWords, RowForm::kOneWord),
                         [](const ::testing::TestParamInfo<RowForm> &form) {
                           return form.param == RowForm::kTwoWords ? "two_words" : "one_word";
                         });

TEST_P(Certificate, RejectsARowMissingAReachableTarget) {
  int32_t j = agent_with_spare();
  ASSERT_GT(j, 0);
  drop_target(j, spare_of(j));               // keep the seated pair
  EXPECT_EQ(prove_count(), Proof::kProven);  // the seating alone still looks largest
  EXPECT_EQ(prove(), Proof::kRowsWrong);
}

TEST_P(Certificate, RejectsARowWithAnUnreachableTarget) {
  ASSERT_EQ(ca[5], 0);
  add_target(5, seat[1]);
  EXPECT_EQ(prove(), Proof::kRowsWrong);
}

TEST_P(Certificate, RejectsACountAboveTheBits) {
  int32_t j = agent_with_spare();
  ASSERT_GT(j, 0);
  ++ca[j];
  EXPECT_EQ(prove(), Proof::kRowsWrong);
}

// A fault that only a row of two words can hold: a target outside the
// words it says it uses.
class CertificateOfTwoWords : public Certificate {};
INSTANTIATE_TEST_SUITE_P(Forms, CertificateOfTwoWords, ::testing::Values(RowForm::kTwoWords),
                         [](const auto &) { return "two_words"; });

TEST_P(CertificateOfTwoWords, RejectsABitOutsideTheUsedWords) {
  int32_t j = agent_with_spare();
  ASSERT_GT(j, 0);
  ASSERT_EQ(used0[j], used1[j]);  // the row's targets are near, in one word
  int32_t w = 1 - used1[j];
  bits[j][w] |= 1;
  EXPECT_EQ(prove(), Proof::kRowsWrong);
  bits[j][w] = 0;  // the next build clears only the used words
}

TEST_P(Certificate, RejectsANumberingThatLosesATarget) {
  order[1] = order[0];
  EXPECT_EQ(prove(), Proof::kRowsWrong);
}

TEST_P(Certificate, RejectsAnUnseatedAgentWithAFreeWayIn) {
  int32_t j = seated_agent();
  to[seat[j]] = 0, seat[j] = -1, --res;  // still an assignment, but one short
  EXPECT_EQ(prove(), Proof::kNotLargest);
}

TEST_P(Certificate, RejectsACountOffByOne) {
  ++res;
  EXPECT_EQ(prove(), Proof::kSeatingWrong);
  res -= 2;
  EXPECT_EQ(prove(), Proof::kSeatingWrong);
}

TEST_P(Certificate, RejectsATargetOutsideTheRow) {
  // A seated agent and the free target, outside its row.
  int32_t free = 0, j = 1;
  while (free < m && to[free] != 0) ++free;
  while (j <= n && (seat[j] < 0 || row_has(j, free))) ++j;
  ASSERT_LT(free, m);
  ASSERT_LE(j, n);
  to[seat[j]] = 0, seat[j] = free, to[free] = j;
  EXPECT_EQ(prove(), Proof::kSeatingWrong);
}

TEST_P(Certificate, RejectsATargetHeldTwice) {
  int32_t j = seated_agent(), h = j + 1;
  while (h <= n && seat[h] < 0) ++h;
  ASSERT_LE(h, n);
  seat[h] = seat[j];  // to still names j
  EXPECT_EQ(prove(), Proof::kSeatingWrong);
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
