// The plain method, kept as the model that the solver is tested against:
// every pair tested into a full candidate table (by the certificate's own
// exact test, not the build stage's), then one depth-first
// augmenting search per agent in agent order, with visit stamps.
#pragma once

#include <cstdint>

#include "tables.h"

namespace reference {

inline int32_t a[kCap][kCap];  // candidate lists, input numbers, increasing
inline int32_t ca[kCap];
inline int32_t to[kCap];  // agent holding each target, 0 when free
inline int32_t u[kCap];   // stamp of the search that last entered each agent
inline int32_t seed;      // stamp of the current search; runs on across scenarios
inline int32_t res;

// Both read the shared input tables t, n, m, x, y, s, xx, yy.
void build();
int32_t match(int32_t j);
void assign();

}  // namespace reference
