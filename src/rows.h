// Set and row access shared by the assignment stage and the certificate.
#pragma once

#include <bit>
#include <cstdint>

#include "tables.h"

inline bool has(const uint64_t *set, int32_t k) { return set[k >> 6] >> (k & 63) & 1; }
inline void drop(uint64_t *set, int32_t k) { set[k >> 6] &= ~(uint64_t(1) << (k & 63)); }

// Calls f(k) for every target k of row j, in increasing order.
template <class F>
void each_target(int32_t j, F f) {
  for (int32_t w = used0[j]; w <= used1[j]; ++w)
    for (uint64_t v = bits[j][w]; v; v &= v - 1) f(w * 64 + std::countr_zero(v));
}

// Whether row j holds target k.
inline bool row_has(int32_t j, int32_t k) { return has(bits[j], k); }
