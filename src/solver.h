// The two solver stages. They take no arguments and return nothing: the
// tables of tables.h are their whole interface.
#pragma once

#include <cstdint>

// Squared length of the vector (p, q), computed in T itself.
template <class T>
constexpr T hypot2(T p, T q) {
  return p * p + q * q;
}

// Whether agent j can reach target k: distance at most |t * s[j]|, inclusive.
// Exact for every 32-bit coordinate, speed and budget.
bool reach(int j, int k);

// Build stage. Reads t, n, m, x, y, s, xx, yy; writes a and ca.
// Tests every agent-target pair: n * m reach tests.
void build();

// One augmenting search from agent j under the current stamp; 1 when j ends
// up holding a target (possibly after re-seating others), else 0. Nests at
// most n calls deep.
int32_t match(int32_t j);

// Assignment stage. Reads n, a, ca; writes to, u, seed and res, where res is
// left as the size of a largest assignment of agents to listed targets.
void assign();
