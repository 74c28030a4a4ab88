// Agents, targets and scenes as the tests write them, and the lattice points
// of circles. No GoogleTest here: the stress driver builds without it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

struct Agent {
  int32_t x, y, s;
};
struct Target {
  int32_t x, y;
};
struct Scene {
  int32_t budget;
  std::vector<Agent> agents;
  std::vector<Target> targets;
};

using Points = std::vector<std::pair<int64_t, int64_t>>;

// Primes 1 mod 4 with a Gaussian factor a + bi (p = a^2 + b^2): products of
// them have many lattice points on the circle of that radius.
struct Split {
  int64_t p, a, b;
};
inline constexpr Split kSplits[] = {{5, 2, 1},  {13, 3, 2}, {17, 4, 1},
                                    {29, 5, 2}, {37, 6, 1}, {41, 5, 4}};

struct Circle {
  int64_t radius;
  Points points;  // every (a, b) with a^2 + b^2 = radius^2, sorted
};

// All lattice points on the circle of radius prod p_i^e_i (p_i of kSplits):
// each Gaussian integer of norm radius^2 is a unit times
// prod pi_i^u pi_i'^(2 e_i - u).
inline Circle lattice_circle(const int (&exps)[6]) {
  Circle c{1, {{1, 0}}};
  auto mul = [](std::pair<int64_t, int64_t> z, std::pair<int64_t, int64_t> w) {
    return std::pair<int64_t, int64_t>{z.first * w.first - z.second * w.second,
                                       z.first * w.second + z.second * w.first};
  };
  for (int i = 0; i < 6; ++i) {
    for (int e = 0; e < exps[i]; ++e) c.radius *= kSplits[i].p;
    Points grown;
    for (int u = 0; u <= 2 * exps[i]; ++u) {
      std::pair<int64_t, int64_t> f{1, 0};
      for (int k = 0; k < u; ++k) f = mul(f, {kSplits[i].a, kSplits[i].b});
      for (int k = u; k < 2 * exps[i]; ++k) f = mul(f, {kSplits[i].a, -kSplits[i].b});
      for (auto z : c.points) grown.push_back(mul(z, f));
    }
    c.points = grown;
  }
  Points all;
  for (auto z : c.points)
    for (int q = 0; q < 4; ++q) all.push_back(z), z = {-z.second, z.first};
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  c.points = all;
  return c;
}
