// The two solver stages. They take no arguments and return nothing: the
// tables of tables.h are their whole interface.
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

// First step of the build stage: fills px, py, lo and hi from t, n, m, x, y,
// s, xx and yy. Exposed for the benchmark's floor probe.
void set_thresholds();

// Build stage. Reads t, n, m, x, y, s, xx, yy; writes the target grid and
// the candidate rows. For each agent only the grid cells that its reach
// circle can touch are tested, a run of cells wholly inside is taken at
// once; at most n * m reach tests, far fewer when reaches are short.
void build();

// Depth-first step of one phase from agent j along the layers; 1 when j ends
// up holding a target (re-seating the agents on the way), else 0. Enters an
// agent at most once per phase and nests at most n calls deep.
int32_t match(int32_t j);

// Assignment stage. Reads the candidate rows; writes to, seat and res, where
// res is left as the size of a largest assignment of agents to reachable
// targets. A greedy seating, depth-first detour passes while they pay, then
// layered phases of shortest augmenting paths, with at most sqrt(V) + 1
// detour passes in all: O(E * sqrt(V)) for E candidate pairs and V agents
// and targets.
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
