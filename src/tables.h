// The shared scenario state: every stage reads and writes these tables and
// nothing else. All of them are static, zero at program start, and reused by
// every scenario, so a scenario allocates nothing.
#pragma once

#include <cstdint>

// Agents are numbered 1..n and targets 1..m; entry 0 of every per-agent and
// per-target table is never used, hence one spare entry.
constexpr int kMaxCount = 3009;
constexpr int kCap = kMaxCount + 1;

// Input of one scenario, written by the reader.
inline int32_t t;                     // time budget
inline int32_t n;                     // number of agents, 0..kMaxCount
inline int32_t m;                     // number of targets, 0..kMaxCount
inline int32_t x[kCap], y[kCap];      // agent position
inline int32_t s[kCap];               // agent speed
inline int32_t xx[kCap], yy[kCap];    // target position

// Candidate lists, written by the build stage: row j holds, in increasing
// order, the ca[j] targets that agent j can reach.
inline int32_t a[kCap][kCap];
inline int32_t ca[kCap];

// Assignment state, written by the assignment stage.
inline int32_t to[kCap];  // agent holding each target, 0 when free
inline int32_t u[kCap];   // stamp of the search that last entered each agent
inline int32_t seed;      // stamp of the current search; runs on across scenarios
inline int32_t res;       // agents seated in the scenario
