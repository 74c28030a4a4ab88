// The program: the console driver around the solver stages.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "solver.h"

// Builds the rows and the assignment; in builds without NDEBUG the count is
// proven before it is written.
static void solve(int32_t scenario) {
  build();
  assign();
#ifndef NDEBUG
  if (!certify()) {
    std::fprintf(stderr, "reachmatch: scenario %d: internal error: count not proven largest\n",
                 scenario);
    std::abort();
  }
#else
  (void)scenario;
#endif
}

int main() {
#ifdef SIGPIPE
  // A closed pipe must surface as a write error with a message, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  open_console(stdin, stdout, stderr);
  return run(solve);
}
