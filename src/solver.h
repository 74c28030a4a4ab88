// The solver: the build stage (rows of reachable targets), the assignment
// stage (a largest assignment over the rows) and the certificate that
// proves both. The stages take no arguments and return nothing: the tables
// of tables.h are their interface; the reach rule is in reach.h.
#pragma once

#include <cstdint>

// The distance kernels of the build stage. The build picks the fastest that
// the processor has and keeps the choice itself, outside the tables; tests
// choose each in turn. false when this processor or build lacks it.
enum class Kernel { kFastest, kPlain, kSse2, kAvx2 };
bool choose_kernel(Kernel kernel);

// First step of the build stage: the targets' bounding box (bx0, bx1, by0,
// by1) and each agent's px, py, band_lo, band_hi and reach2, from t, n, m,
// x, y, s, xx and yy. Exposed for the benchmark's floor probe.
void set_thresholds();

// Build stage. Reads t, n, m, x, y, s, xx, yy (asserts n, m <= kMaxCount).
// Writes the grid, nw and rows 1..n as tables.h describes them; with more
// than kWhole targets and agents, the thresholds too, as set_thresholds
// does, and median_scratch. Of what an earlier scenario left it reads
// used0, used1 and the bitset words, to clear only what a row used (it
// leaves every word outside a row's used range zero, and expects it), and
// tx, ty, pair16 past m, whose bits it drops: the kernels run over whole
// vectors, and over 8 positions for m <= 8.
// Cost: for each run of up to 64 tested targets, one kernel call in 16-bit
// lanes for an agent within 32767 of every target on both axes, else at
// most two in double (one for an agent less than 2^26 from every target),
// each over the run rounded up to whole vectors, or 8 for m <= 8: O(n * m)
// lane tests, and exact tests only in the band of doubt.
void build();

// Assignment stage: a largest assignment of agents to targets, from the
// rows alone (n, m, nw, ca, bits, used0, used1). Writes res; to[0..m-1], the
// agent holding each target (0 when free); seat[1..n], the target held by
// each agent (-1 when none), so that both describe the same res pairs of
// rows; and its own tables. Leaves untried empty, as it expects it, and sets
// every other table before reading it, so that a second run on the same
// rows gives the same result. Asserts its capacities in builds without
// NDEBUG. O(E * sqrt(V)) for E pairs and V = n + m; the method is described
// where it is written.
void assign();

// An exact reach test written apart from `reach`, with 64-bit halves in
// place of 128-bit products: the certificate's own, and the tests'.
bool reach_by_halves(int32_t j, int32_t k);

// Proves a scenario's result from scratch, or names the first check that
// fails: every row holds exactly the targets its agent reaches (by
// reach_by_halves, O(n * m)); the seating is an assignment over the rows of
// res agents; no alternating path from a free agent reaches a free target,
// which makes the agents such paths miss and the targets they reach a cover
// of every candidate pair with res members, so no assignment is larger.
// Reads the input, grid and row tables, to, seat and res; writes only its
// scratch tables. The program runs it after every scenario in builds
// without NDEBUG.
// prove_count() skips the rows, for rows loaded by hand.
enum class Proof { kProven, kRowsWrong, kSeatingWrong, kNotLargest };
Proof prove();
Proof prove_count();
bool certify();  // prove() == Proof::kProven
