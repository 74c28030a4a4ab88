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
enum class Kernel { kPlain, kSse2, kAvx2 };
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

// Proves the assignment stage's result: the seating is an assignment over
// the candidate rows of res agents, and a vertex cover of res members (the
// agents that alternating paths from free agents miss, and the targets they
// reach) touches every candidate pair, so no assignment is larger. O(E + V).
// The program runs it after every scenario in builds without NDEBUG.
bool certify();
