// Scenarios loaded straight into the shared tables, the solver's results
// read back in input numbers, and suites run once per distance kernel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "points.h"
#include "reference.h"
#include "rows.h"
#include "solver.h"
#include "tables.h"

// A uniform draw from [low, high].
inline int32_t pick(std::mt19937 &rng, int32_t low, int32_t high) {
  return std::uniform_int_distribution<int32_t>(low, high)(rng);
}

inline void load(int32_t budget, const std::vector<Agent> &agents,
                 const std::vector<Target> &targets) {
  t = budget;
  n = int32_t(agents.size());
  m = int32_t(targets.size());
  for (int j = 1; j <= n; ++j) {
    x[j] = agents[j - 1].x;
    y[j] = agents[j - 1].y;
    s[j] = agents[j - 1].s;
  }
  for (int k = 1; k <= m; ++k) {
    xx[k] = targets[k - 1].x;
    yy[k] = targets[k - 1].y;
  }
}

// Row j in input numbers, increasing.
inline std::vector<int32_t> row_inputs(int j) {
  std::vector<int32_t> row;
  for (int k = 0; k < m; ++k)
    if (row_has(j, k)) row.push_back(order[k]);
  std::sort(row.begin(), row.end());
  return row;
}

// Builds and assigns the loaded scenario, proves the count and compares it
// with the reference method's.
inline void expect_proven_and_equal(const std::string &what) {
  build();
  assign();
  EXPECT_EQ(prove(), Proof::kProven) << what;
  int32_t count = res;
  reference::build();
  reference::assign();
  EXPECT_EQ(count, reference::res) << what;
}

// Sets the candidate rows directly, with targets numbered from 0 as inside
// the solver; lists[j - 1] is agent j's row, stored as the build stage would.
inline void load_lists(int32_t targets, const std::vector<std::vector<int32_t>> &lists) {
  n = int32_t(lists.size());
  m = targets;
  nw = (m + 63) / 64;
  for (int j = 1; j <= n; ++j) {
    const std::vector<int32_t> &row = lists[j - 1];
    ca[j] = int32_t(row.size());
    std::memset(bits[j], 0, sizeof bits[j]);  // zero outside the used words, as the stages expect
    used0[j] = kWords, used1[j] = -1;
    for (int32_t k : row) {
      bits[j][k >> 6] |= uint64_t(1) << (k & 63);
      used0[j] = std::min(used0[j], k >> 6), used1[j] = std::max(used1[j], k >> 6);
    }
  }
}

inline std::ostream &operator<<(std::ostream &o, Proof p) {
  const char *names[] = {"proven", "rows wrong", "seating wrong", "not largest"};
  return o << names[int(p)];
}

inline std::ostream &operator<<(std::ostream &o, Kernel k) {
  const char *names[] = {"fastest", "plain", "sse2", "avx2"};
  return o << names[int(k)];
}

// Whether the layer sets are all empty, as the assignment stage must leave
// them: else the next scenario would start its phases with stale candidates.
inline bool layers_empty() {
  for (int level = 0; level < kCap; ++level)
    for (int w = 0; w < kWords; ++w)
      if (untried[level][w]) return false;
  return true;
}

inline const Kernel kKernels[] = {Kernel::kPlain, Kernel::kSse2, Kernel::kAvx2};

// A suite run once per distance kernel for each case, skipped where this
// processor lacks the kernel; the fastest kernel is restored afterwards.
template <class Case>
class PerKernel : public ::testing::TestWithParam<std::tuple<Kernel, Case>> {
 protected:
  void SetUp() override {
    if (!choose_kernel(kernel())) GTEST_SKIP() << "this processor lacks the kernel";
  }
  void TearDown() override { choose_kernel(Kernel::kFastest); }
  Kernel kernel() const { return std::get<0>(this->GetParam()); }
  const Case &param() const { return std::get<1>(this->GetParam()); }
};

// Test names: the kernel, then the case.
struct KernelAndName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P> &tp) const {
    std::ostringstream name;
    name << std::get<0>(tp.param) << "_" << std::get<1>(tp.param).name;
    return name.str();
  }
};
