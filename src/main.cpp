// The program: the scenario loop, one pass per scenario, around the console
// driver and the solver stages.
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "solver.h"
#include "tables.h"

// Pairs from which a scenario is worth a write of its own before it is
// solved: below this, solving costs about what a write does, and a block
// waits only for the small scenarios that arrived in the same read.
constexpr int64_t kLargePairs = 1 << 16;

// Builds the rows and the assignment; in builds without NDEBUG the count is
// proven before it is written.
static void solve(int32_t scenario) {
  build();
  assign();
#ifndef NDEBUG
  if (!certify()) {
    (void)close_console();  // the blocks proven before this one stay
    std::fprintf(stderr, "reachmatch: scenario %d: internal error: count not proven largest\n",
                 scenario);
    std::abort();
  }
#else
  (void)scenario;
#endif
}

int main() {
  // A closed pipe and a file size limit must surface as write errors with a
  // message (and, in a file, no half block), not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  open_console(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO);
  int32_t count = read_scenario_count();
  // 64 bits, so that a count of INT32_MAX cannot wrap the loop.
  for (int64_t i = 1; i <= count; ++i) {
    if (!read_scenario(int32_t(i))) break;
    // The finished blocks go out before a scenario that takes long to solve.
    if (int64_t(n) * m >= kLargePairs) send_blocks();
    solve(int32_t(i));
    write_block(int32_t(i));
  }
  return close_console();
}
