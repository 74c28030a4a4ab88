// The program: the console driver around the solver stages.
#include <unistd.h>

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
  return run(solve);
}
