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
// Writes the grid, nw, list_cap and rows 1..n as tables.h describes them;
// with more than kWhole targets and agents, the thresholds too, as
// set_thresholds does, and median_scratch. Of what an earlier scenario left
// it reads used0, used1 and the bitset words, to clear only what a row used
// (it leaves every word outside a row's used range zero, and expects it),
// and tx, ty past m, whose bits it drops: the kernels run over whole
// vectors, and over 8 positions for m <= 8.
// Cost: at most two kernel calls for each run of up to 64 tested targets
// (one for an agent less than 2^26 from every target on both axes), each
// over the run rounded up to 4 targets, or 8 for m <= 8: O(n * m) double
// tests, and exact tests only in the band of doubt.
void build();

// Assignment stage: a largest assignment of agents to targets over the rows.
// Reads only the rows: n, m, nw, list_cap, ca, a[j] for a row of at most
// list_cap targets and bits[j] (every word) for a longer one; with one word
// of targets, bits[j][0] of every row, zero for an empty one by the rule of
// used words. Asserts, in
// builds without NDEBUG, the capacities it relies on: n, m <= kMaxCount,
// nw = (m + 63) / 64, list_cap = list_cap_of(nw) <= kListMax, 0 <= ca[j] <= m.
// Writes res, the size of a largest assignment; to[0..m-1], the agent holding
// each target (0 when free); seat[1..n], the target held by each agent (-1
// when none), so that to and seat describe the same res pairs, each a pair
// of a row; and its own scratch tables of tables.h (and, with one word of
// targets, to up to to[63]). Leaves live all empty,
// as it expects it; sets every other table it reads before reading it, so
// running it twice on the same rows gives the same result.
// Method, for E pairs and V = n + m: a seating in O(E + V) (agents with
// fewer candidates first, each taking the target fewest others still list
// or, on a bitset row, the first free one; a target left with a single
// contender given to it at once, before any other choice); detour
// passes, a depth-first search from every free agent, each pass O(E + V),
// while they seat an eighth of those; then phases, each O(E + V): layers of
// shortest alternating paths breadth-first, then disjoint shortest
// augmenting paths along them depth-first, each followed by a detour pass
// while the budget of sqrt(V) + 1 passes lasts. Once the passes are spent,
// from whatever seating they leave, each phase lengthens the shortest
// augmenting path, so after sqrt(V) more every one left is longer than
// sqrt(V); the paths from the seating to a largest one are disjoint, so at
// most sqrt(V) are left, and each phase takes one: O(sqrt(V)) phases and
// passes, O(E * sqrt(V)) in all. A search that fails having seen all it
// could reach settles its agent and the region it reached for good (no
// augmenting path can pass there), so later passes and phases skip them.
// With at most 64 targets (rows of one word): the first free target of each
// row, then one augmenting search over the words from each agent left free,
// O(V) a seat.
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
