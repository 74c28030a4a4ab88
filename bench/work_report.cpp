// Linked into the work-counting build of the program: at exit it writes the
// units of work the solver counted and the pairs that testing every pair
// costs, one line on standard error, for the search for slow structure.
#include <cinttypes>
#include <cstdio>

#include "tables.h"

namespace {

struct Report {
  ~Report() {
    std::fprintf(stderr, "work %" PRIu64 " floor %" PRIu64 " assign %" PRIu64 "\n", work_done,
                 floor_pairs, assign_work);
  }
};
Report report;

}  // namespace
