// Set and row access shared by the assignment stage and the certificate.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "tables.h"

inline bool has(const uint64_t *set, int32_t k) { return set[k >> 6] >> (k & 63) & 1; }
inline void drop(uint64_t *set, int32_t k) { set[k >> 6] &= ~(uint64_t(1) << (k & 63)); }

// Calls f(k) for every target k of row j.
template <class F>
void each_target(int32_t j, F f) {
  if (ca[j] <= list_cap) {
    for (int32_t e = 0; e < ca[j]; ++e) f(int32_t(a[j][e]));
    return;
  }
  for (int32_t w = 0; w < nw; ++w)
    for (uint64_t v = bits[j][w]; v; v &= v - 1) f(w * 64 + std::countr_zero(v));
}

// Whether row j holds target k.
inline bool row_has(int32_t j, int32_t k) {
  if (ca[j] > list_cap) return has(bits[j], k);
  return std::find(a[j], a[j] + ca[j], k) != a[j] + ca[j];
}
