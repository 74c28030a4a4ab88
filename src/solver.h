// The solver: the build stage (rows of reachable targets), the assignment
// stage (a largest assignment over the rows) and the certificate that
// proves both, with the exact reach tests they rest on. The stages take no
// arguments and return nothing: the tables of tables.h are their whole
// interface.
#pragma once

#include <cstdint>

// Squared length of the vector (p, q), computed in T itself.
template <class T>
constexpr T hypot2(T p, T q) {
  return p * p + q * q;
}

// Whether agent j can reach target k (input numbers): distance at most
// |t * s[j]|, inclusive. Exact for every 32-bit coordinate, speed and budget.
bool reach(int32_t j, int32_t k);

// The distance kernels of the build stage. The build picks the fastest that
// the processor has; tests choose each in turn. false when this processor or
// build lacks it.
enum class Kernel { kFastest, kPlain, kSse2, kAvx2 };
bool choose_kernel(Kernel kernel);

// First step of the build stage: the targets' bounding box (bx0, bx1, by0,
// by1) and each agent's px, py, reach2, lo and hi, from t, n, m, x, y, s, xx
// and yy. Exposed for the benchmark's floor probe.
void set_thresholds();

// Build stage. Reads t, n, m, x, y, s, xx, yy (asserts n, m <= kMaxCount).
// Writes the grid (every scenario gets one: gw, gh, gx, gy, cw, ch, cell,
// order, tx, ty, and ix, iy unless it is one cell, its targets in input
// order), nw = (m + 63) / 64, and rows 1..n: ca[j] targets in bits[j]
// between used0[j] and used1[j]; sample is its scratch. With more than kWhole
// targets it writes the thresholds as set_thresholds does; with no more, one
// cell and one kernel call per agent, it works them out on the way and
// keeps them nowhere. Without agents or targets no pair can exist: the grid
// is one cell, the rows are empty and no threshold is computed. Leaves every
// bitset word outside a row's used range zero, as it expects it, so a row
// is cleared at the cost of what it used; reads nothing else of an earlier
// scenario that can reach a row (with at most 8 targets the kernel runs over
// 8 positions and drops the bits past m). For each agent only the grid rows and cells that its
// reach circle can touch are tested, a run of cells wholly inside is taken at once; at most n * m
// double tests and exact tests only in the thin band where doubles cannot decide.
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
