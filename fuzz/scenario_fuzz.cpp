// Structure-aware fuzz target: the bytes choose one or more scenarios, loaded
// straight into the tables and solved back to back (so that a large one
// leaves stale state for the small ones after it), each of which must be
// proven. Values come from where exact arithmetic breaks: 0, ±1, the 32-bit
// ends, 2^26 (where double squares stop being exact), points exactly on an
// agent's reach circle and just inside or outside it, copies and neighbours
// of earlier points.
//
// Layout: byte 0 gives the scenario count; then a header of kHeader bytes
// per scenario (agent and target counts, value palette, kernel, order);
// then the values, in scenario order. Once the bytes run out a generator
// seeded from the headers goes on drawing from the same choices, so a short
// input still makes full-size scenarios, and mutating a value byte leaves
// the rest of the input as it was.
//
// With REACHMATCH_SCENARIO_DUMP naming a file, the scenarios are also
// written there as the program's input, to replay a finding through it.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "solver.h"
#include "tables.h"

namespace {

constexpr int kMaxScenarios = 6;
constexpr int kHeader = 6;
// Candidate pairs per input, summed over its scenarios: the certificate
// tests every pair, so this bounds the time of one execution.
constexpr int64_t kPairBudget = int64_t(1) << 21;

class Source {
 public:
  Source(const uint8_t *at, const uint8_t *end, uint64_t seed) : at_(at), end_(end), state_(seed) {}
  uint8_t byte() {
    if (at_ < end_) return *at_++;
    // splitmix64
    uint64_t z = state_ += 0x9e3779b97f4a7c15;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return uint8_t((z ^ (z >> 31)) >> 56);
  }
  // Bytes are taken one statement at a time: the order of calls within one
  // expression is unspecified, and every compiler must decode alike.
  uint32_t u16() {
    uint32_t low = byte();
    return low | uint32_t(byte()) << 8;
  }
  uint32_t u32() {
    uint32_t low = u16();
    return low | u16() << 16;
  }

 private:
  const uint8_t *at_, *end_;
  uint64_t state_;
};

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool fits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// A count up to kMaxCount, more than kWhole about half the time: the grid is
// only built above kWhole targets.
int32_t count_of(uint8_t kind, uint8_t fine) {
  static constexpr int32_t kEdges[] = {0, 1, 2, kWhole, kWhole + 1, 128, kMaxCount - 1, kMaxCount};
  switch (kind % 8) {
    case 0:
      return fine % 9;
    case 1:
      return 9 + fine % (kWhole - 8);
    case 2:
      return kWhole - 2 + fine % 6;
    case 6:
      return kWhole + 1 + fine % 336;
    case 7:
      return kEdges[fine % 8];
    default:
      return kWhole + 1 + ((kind >> 3) << 8 | fine) % (kMaxCount - kWhole);
  }
}

// Hypotenuses with their legs: lattice points exactly on a circle whose
// radius is a multiple of the hypotenuse.
struct Triple {
  int64_t a, b, c;
};
constexpr Triple kTriples[] = {{3, 4, 5},    {5, 12, 13},  {8, 15, 17},  {7, 24, 25},
                               {20, 21, 29}, {12, 35, 37}, {9, 40, 41},  {28, 45, 53},
                               {11, 60, 61}, {33, 56, 65}, {16, 63, 65}, {48, 55, 73},
                               {13, 84, 85}, {36, 77, 85}, {39, 80, 89}, {65, 72, 97}};
constexpr int kTripleCount = int(sizeof kTriples / sizeof kTriples[0]);

// A coordinate from the kinds that the palette allows (all when none):
// near 0; small; 16-bit; about 2^25 and 2^26, where the spread of a
// scenario crosses the limit of exact doubles; about a power of two; the
// 32-bit ends; any; about the scenario's base, a far cluster.
int32_t coordinate(Source &in, uint8_t palette, int32_t base) {
  uint8_t kinds = palette != 0 ? palette : 0xff;
  int pick = in.byte() % std::popcount(kinds);
  int kind = 0;
  for (int b = 0; b < 8; ++b)
    if ((kinds >> b & 1) && pick-- == 0) kind = b;
  uint8_t v = in.byte();
  bool negative = v & 0x80;
  switch (kind) {
    case 0: {
      static constexpr int32_t kTiny[] = {0, 1, -1, 2, -2};
      return kTiny[v % 5];
    }
    case 1:
      return int8_t(v);
    case 2:
      return int16_t(v | in.byte() << 8);
    case 3: {
      int64_t w = (int64_t(1) << (v & 1 ? 26 : 25)) + (v >> 1) % 5 - 2;
      return int32_t(negative ? -w : w);
    }
    case 4: {
      int64_t w = (int64_t(1) << (v % 32)) + in.byte() % 3 - 1;
      return saturate(negative ? -w : w);
    }
    case 5: {
      static constexpr int32_t kEnds[] = {INT32_MIN,     INT32_MAX,     INT32_MIN + 1,
                                          INT32_MAX - 1, INT32_MIN + 2, INT32_MAX - 2};
      return kEnds[v % 6];
    }
    case 6:
      return int32_t(in.u32());
    default:
      return saturate(int64_t(base) + int8_t(v));
  }
}

// A budget or a speed: often a multiple of a hypotenuse, so that reaches
// have lattice points on their circles; else the coordinate kinds, powers
// of two and the ends.
int32_t scale(Source &in, uint8_t palette) {
  uint8_t v = in.byte();
  int32_t sign = v & 0x80 ? -1 : 1;
  switch (v % 8) {
    case 0: {
      static constexpr int32_t kTiny[] = {0, 1, -1, 2, 1, 1};
      return kTiny[in.byte() % 6];
    }
    case 1:
      return sign * (1 + in.byte());
    case 2:
    case 3: {
      int64_t c = kTriples[in.byte() % kTripleCount].c;
      return sign * int32_t(c * (1 + in.byte() % 64));
    }
    case 4:
      return sign * 5 * 13 * 17 * 29 * (1 + in.byte() % 64);
    case 5:
      return coordinate(in, palette, 0);
    case 6: {
      int64_t power = int64_t(1) << in.byte() % 32;
      return saturate(sign * (power + in.byte() % 3 - 1));
    }
    default:
      return v & 0x40 ? (v & 0x20 ? INT32_MIN : INT32_MAX) : int32_t(in.u32());
  }
}

// The budget multiplies every speed: mostly 1 or small, so that reaches
// follow the speeds, else any scale.
int32_t budget_of(Source &in, uint8_t palette) {
  uint8_t v = in.byte();
  if (v % 4 < 2) return v & 0x80 ? -1 : 1;
  if (v % 4 == 2) return int32_t(v % 64) - 32;
  return scale(in, palette);
}

uint64_t reach_of(int32_t j) {
  return uint64_t(std::abs(int64_t(t))) * uint64_t(std::abs(int64_t(s[j])));
}

// Largest y with y * y <= v.
uint64_t isqrt(uint64_t v) {
  auto y = uint64_t(std::sqrt(double(v)));
  while (y * y > v) --y;
  while ((y + 1) * (y + 1) <= v) ++y;
  return y;
}

struct Offset {
  int64_t dx, dy;
};

// An offset of length exactly r, or one unit in or out: a lattice point
// when a listed hypotenuse divides r, else on the axis; or (r - 1, y) with
// the largest y inside, or the next y just outside; or (r, 1), the least
// squared distance beyond r^2. Reaches of 2^33 or more cover every pair of
// 32-bit points; their offsets stay unplaceable and get saturated.
Offset on_circle(Source &in, uint64_t r, int shift) {
  r = std::min<uint64_t>(r, uint64_t(1) << 33);
  uint8_t v = in.byte();
  Offset o = {int64_t(r), 0};
  switch (v % 4) {
    case 0:
      break;
    case 1:
      if (r > 0) {
        uint64_t y = isqrt(2 * r - 1);
        o = {int64_t(r) - 1, int64_t(y) + (shift > 0)};
      }
      return o;
    case 2:
      return {int64_t(r), 1};
    default:
      for (int i = 0; i < kTripleCount; ++i) {
        const Triple &p = kTriples[(v / 4 + i) % kTripleCount];
        if (r % p.c == 0) {
          int64_t k = int64_t(r) / p.c;
          o = {p.a * k, p.b * k};
          break;
        }
      }
  }
  // One unit along the longer leg: in when shift < 0, out when shift > 0.
  if (shift != 0) {
    int64_t &leg = std::abs(o.dx) >= std::abs(o.dy) ? o.dx : o.dy;
    if (shift > 0)
      leg += 1;
    else if (leg > 0)
      leg -= 1;
  }
  return o;
}

// The point c + o under one of the eight symmetries of the square, the first
// from `variant` on that lies within 32 bits; saturated when none does.
void place_at(int32_t cx, int32_t cy, Offset o, uint8_t variant, int32_t &out_x, int32_t &out_y) {
  for (int i = 0; i < 8; ++i) {
    int w = (variant + i) % 8;
    int64_t dx = w & 1 ? o.dy : o.dx, dy = w & 1 ? o.dx : o.dy;
    if (w & 2) dx = -dx;
    if (w & 4) dy = -dy;
    if (fits(cx + dx) && fits(cy + dy)) {
      out_x = int32_t(cx + dx), out_y = int32_t(cy + dy);
      return;
    }
  }
  out_x = saturate(cx + o.dx), out_y = saturate(cy + o.dy);
}

struct Palette {
  uint8_t coordinates;
  int32_t base;
};

// Places agent number `agent` (its speed already drawn), or a target when
// agent = 0, relative to the agents and targets placed so far, or on its
// own. An agent's circle kinds put an earlier point on its own circle; a
// target's put it on an earlier agent's circle.
void place(Source &in, const Palette &pal, int32_t agents, int32_t targets, int32_t agent,
           int32_t &out_x, int32_t &out_y) {
  uint8_t kind = in.byte() % 16;
  int32_t pool = agents + targets;
  if (kind < 6 || pool == 0) {
    out_x = coordinate(in, pal.coordinates, pal.base);
    out_y = coordinate(in, pal.coordinates, pal.base);
    return;
  }
  int32_t ref = int32_t(in.u16() % uint32_t(pool));
  bool circle = kind >= 8 && kind <= 13;
  if (circle && agent == 0) {
    if (agents == 0) {
      out_x = coordinate(in, pal.coordinates, pal.base);
      out_y = coordinate(in, pal.coordinates, pal.base);
      return;
    }
    ref %= agents;
  }
  int32_t rx = ref < agents ? x[ref + 1] : xx[ref - agents + 1];
  int32_t ry = ref < agents ? y[ref + 1] : yy[ref - agents + 1];
  switch (kind) {
    case 6:
      out_x = rx, out_y = ry;
      return;
    case 7:
      out_x = saturate(int64_t(rx) + int8_t(in.byte()));
      out_y = saturate(int64_t(ry) + int8_t(in.byte()));
      return;
    case 14:
      out_x = rx, out_y = coordinate(in, pal.coordinates, pal.base);
      return;
    case 15:
      out_x = coordinate(in, pal.coordinates, pal.base), out_y = ry;
      return;
    default: {
      int shift = kind == 11 ? -1 : kind == 12 ? 1 : 0;
      uint64_t r = agent > 0 ? reach_of(agent) : reach_of(ref + 1);
      Offset o = on_circle(in, r, shift);
      place_at(rx, ry, o, in.byte(), out_x, out_y);
    }
  }
}

void load_agent(Source &in, const Palette &pal, int32_t j, int32_t targets) {
  s[j] = scale(in, pal.coordinates);
  place(in, pal, j - 1, targets, j, x[j], y[j]);
}

void load_target(Source &in, const Palette &pal, int32_t k, int32_t agents) {
  place(in, pal, agents, k - 1, 0, xx[k], yy[k]);
}

void dump(FILE *out) {
  std::fprintf(out, "%d\n%d\n", t, n);
  for (int32_t j = 1; j <= n; ++j) std::fprintf(out, "%d %d %d\n", x[j], y[j], s[j]);
  std::fprintf(out, "%d\n", m);
  for (int32_t k = 1; k <= m; ++k) std::fprintf(out, "%d %d\n", xx[k], yy[k]);
}

const char *name_of(Proof p) {
  switch (p) {
    case Proof::kProven:
      return "proven";
    case Proof::kRowsWrong:
      return "rows wrong";
    case Proof::kSeatingWrong:
      return "seating wrong";
    default:
      return "not largest";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto raw = [&](size_t i) { return i < size ? data[i] : uint8_t(0); };
  int scenarios = 1 + raw(0) % kMaxScenarios;
  size_t values = 1 + size_t(scenarios) * kHeader;
  uint64_t seed = 0xcbf29ce484222325;  // FNV-1a over the headers
  for (size_t i = 0; i < values; ++i) seed = (seed ^ raw(i)) * 0x100000001b3;
  Source in(data + std::min(values, size), data + size, seed);

  static const char *dump_name = std::getenv("REACHMATCH_SCENARIO_DUMP");
  FILE *out = dump_name != nullptr ? std::fopen(dump_name, "w") : nullptr;
  if (out != nullptr) std::fprintf(out, "%d\n", scenarios);

  int64_t budget = kPairBudget;
  for (int i = 0; i < scenarios; ++i) {
    auto hb = [&](int b) { return raw(1 + size_t(i) * kHeader + size_t(b)); };
    int32_t agents = count_of(hb(0), hb(1)), targets = count_of(hb(2), hb(3));
    while (int64_t(agents) * targets > budget) (agents > targets ? agents : targets) /= 2;
    budget -= int64_t(agents) * targets;
    uint8_t flags = hb(5);
    static constexpr Kernel kKernels[] = {Kernel::kFastest, Kernel::kPlain, Kernel::kSse2,
                                          Kernel::kAvx2};
    if (!choose_kernel(kKernels[flags % 4])) choose_kernel(Kernel::kFastest);

    Palette pal = {hb(4), int32_t(in.u32())};
    t = budget_of(in, pal.coordinates);
    n = agents, m = targets;
    // Targets first lets agents put targets on their circles; agents first
    // lets targets sit on the agents' circles.
    if (flags & 4) {
      for (int32_t k = 1; k <= m; ++k) load_target(in, pal, k, 0);
      for (int32_t j = 1; j <= n; ++j) load_agent(in, pal, j, m);
    } else {
      for (int32_t j = 1; j <= n; ++j) load_agent(in, pal, j, 0);
      for (int32_t k = 1; k <= m; ++k) load_target(in, pal, k, n);
    }
    if (out != nullptr) dump(out), std::fflush(out);

    build();
    assign();
    Proof proof = prove();
    if (proof != Proof::kProven) {
      std::fprintf(stderr, "scenario %d of %d (n = %d, m = %d, t = %d): %s\n", i + 1, scenarios, n,
                   m, t, name_of(proof));
      std::abort();
    }
  }
  if (out != nullptr) std::fclose(out);
  return 0;
}
