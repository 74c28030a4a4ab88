// The assignment stage: from the candidate rows alone, a largest assignment
// of agents to targets. A seating first, then augmenting paths: detour passes
// while they pay, and layered phases of shortest paths that bound the work.
//
// Cost, for V = n + m agents and targets and W words used by all rows
// (W <= n * ceil(m / 64)): the seating is O(V + W); each detour pass and
// each phase is O(V + W), as a walk of a row costs its used words plus the
// targets it meets in the set it walks, and each target leaves that set
// when met, once a pass or phase. There are at most sqrt(V) + 1 passes and
// O(sqrt(V)) phases, so O(sqrt(V) * (V + W)) in all: never more than
// O(E * sqrt(V)) for E pairs, and a 64th of it on dense rows.
//
// With at most 64 targets every row is one word and the plain method is
// cheapest (see the end of the file).
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "rows.h"
#include "solver.h"
#include "tables.h"

// ---- rows and sets of targets ----------------------------------------------
// A row is walked over the words its bitset uses, in the direction of the
// running pass: passes alternate, so that no choice leans toward either end
// of the target numbering, and an input and its mirror image cost the same.

// Bit of v next in the direction: the lowest going up, the highest going down.
template <bool kDown>
static int32_t next_bit(uint64_t v) {
  return kDown ? 63 - std::countl_zero(v) : std::countr_zero(v);
}

// The bits of a word after bit b in the direction.
template <bool kDown>
static uint64_t past(int32_t b) {
  return kDown ? (uint64_t(1) << b) - 1 : ~uint64_t(1) << b;
}

// Calls f(k) for the targets k of row j that are in `set` at the moment they
// come up, in the direction, until f returns true; returns whether it did.
// Costs the row's used words plus the members of set it meets: each word is
// read again after a call, so that targets f took from set cost nothing.
template <bool kDown, class F>
static bool scan_in(int32_t j, const uint64_t *set, F f) {
  for (int32_t i = used0[j]; i <= used1[j]; ++i) {
    int32_t w = kDown ? used0[j] + used1[j] - i : i;
    COUNT_WORK(1);
    for (uint64_t v = bits[j][w] & set[w]; v;) {
      int32_t b = next_bit<kDown>(v);
      COUNT_WORK(1);
      if (f(w * 64 + b)) return true;
      v = bits[j][w] & set[w] & past<kDown>(b);  // f may have taken others from set
    }
  }
  return false;
}

template <class F>
static bool scan(int32_t j, const uint64_t *set, F f) {
  return downward ? scan_in<true>(j, set, f) : scan_in<false>(j, set, f);
}

// Word w of the set of targets 0..m-1.
static uint64_t word_of_targets(int32_t w) {
  return w == nw - 1 && (m & 63) ? (uint64_t(1) << (m & 63)) - 1 : ~uint64_t(0);
}

// Fills `set` with targets 0..m-1.
static void fill_targets(uint64_t *set) {
  for (int32_t w = 0; w < nw; ++w) set[w] = word_of_targets(w);
}

// The capacities that the stage's tables rely on.
static void check_capacities() {
  assert(n >= 0 && n <= kMaxCount && m >= 0 && m <= kMaxCount);
  assert(nw == (m + 63) / 64);
  for (int32_t j = 1; j <= n; ++j) assert(ca[j] >= 0 && ca[j] <= m);
}

// Seats agent j at free target k.
static void sit(int32_t j, int32_t k) {
  to[k] = j, seat[j] = k, ++res;
  drop(vacant, k);
}

// ---- seating -------------------------------------------------------------------
// Agents in the order of the last target of their rows, each taking the
// first free target of its row: on rows that are runs of the numbering
// (agents along a line, the targets sorted along it by the grid) this
// seats as many as can be, whichever way the line runs, and elsewhere it
// is a good start. A sparse row (at most two targets a word it uses, as
// the rows of scattered agents are) is counted instead: its agent takes
// the free target that the fewest agents still to seat list, and whenever a
// free target is left with a single such agent, that pair is seated first,
// which unravels sparse scenarios. Counting a row costs its length, a first
// free target the words it uses.

// Words of row j from the first used to the last; not positive when empty.
static int32_t span(int32_t j) { return used1[j] - used0[j] + 1; }

static bool counted(int32_t j) { return ca[j] <= 2 * span(j); }

// contenders[k] packs two numbers of target k: how many agents still to
// seat list it in a counted row (the high half) and the sum of their
// numbers (the low half, below 2^24), which names the agent when only one
// is left. One addition updates both.
constexpr int64_t kContender = int64_t(1) << 32;
static_assert(int64_t(kMaxCount) * kCap / 2 < (int64_t(1) << 24), "sums fit the low half");
static int32_t contender_count(int32_t k) { return int32_t(contenders[k] >> 32); }
static int32_t sole_contender(int32_t k) { return int32_t(contenders[k] & 0xffffffff); }

// A target's count falls to one at most once, and starts at one at most
// once: forced never holds more than m entries in a scenario.
static void queue_forced(int32_t k) {
  assert(forced_count < kMaxCount);
  forced[forced_count++] = k;
}

// Adds agent j to the contenders of every target of its row.
static void count_row(int32_t j) {
  const int64_t own = kContender + j;
  for (int32_t w = used0[j]; w <= used1[j]; ++w) {
    COUNT_WORK(1);
    for (uint64_t v = bits[j][w]; v; v &= v - 1) {
      COUNT_WORK(1);
      contenders[w * 64 + std::countr_zero(v)] += own;
    }
  }
}

// Fills contenders from the counted rows, and forced with the targets
// listed once: O(E) over those rows.
static void count_contenders() {
  std::fill(contenders, contenders + m, 0);
  COUNT_WORK(n + m);
  for (int32_t j = 1; j <= n; ++j)
    if (counted(j)) count_row(j);
  forced_count = 0;
  for (int32_t k = 0; k < m; ++k)
    if (contender_count(k) == 1) queue_forced(k);
}

// Frees every target and agent: O(V).
static void free_all() {
  res = 0;
  std::fill(to, to + m, 0);
  fill_targets(vacant);
  COUNT_WORK(n + m);
  for (int32_t j = 1; j <= n; ++j) seat[j] = -1, free_lo[j] = used0[j], free_hi[j] = used1[j];
}

// The number of candidate pairs.
static int64_t count_pairs() {
  int64_t pairs = 0;
  for (int32_t j = 1; j <= n; ++j) pairs += ca[j];
  return pairs;
}

// The last target of row j, or m for an empty row.
static int32_t last_target(int32_t j) {
  return ca[j] == 0 ? m : used1[j] * 64 + 63 - std::countl_zero(bits[j][used1[j]]);
}

// Fills in_order with the agents by increasing last target: O(V).
static void order_by_last_target() {
  std::fill(per_end, per_end + m + 2, 0);
  COUNT_WORK(n + m);
  for (int32_t j = 1; j <= n; ++j) last_of[j] = last_target(j), ++per_end[last_of[j] + 1];
  for (int32_t d = 1; d <= m + 1; ++d) per_end[d] += per_end[d - 1];
  for (int32_t j = 1; j <= n; ++j) in_order[per_end[last_of[j]]++] = j;
}

// Takes agent j, of a counted row, out of the counts, queueing the free
// targets left with one contender.
static void withdraw(int32_t j) {
  const int64_t own = kContender + j;
  for (int32_t w = used0[j]; w <= used1[j]; ++w) {
    COUNT_WORK(1);
    for (uint64_t v = bits[j][w]; v; v &= v - 1) {
      int32_t k = w * 64 + std::countr_zero(v);
      COUNT_WORK(1);
      contenders[k] -= own;
      if (contender_count(k) == 1 && has(vacant, k)) queue_forced(k);
    }
  }
}

// Order of choice between free targets: fewer contenders first, then a
// fixed scramble of the numbering (odd multipliers permute 16-bit values),
// so that ties lean toward neither end.
static int64_t preference(int32_t k) {
  return int64_t(contender_count(k)) << 16 | ((uint32_t(k) * 0x9e37u) & 0xffff);
}

// The free target of row j that comes first in preference, or -1.
static int32_t least_contended(int32_t j) {
  int32_t best = -1;
  int64_t fewest = INT64_MAX;
  scan(j, vacant, [&](int32_t k) {
    if (preference(k) < fewest) best = k, fewest = preference(k);
    return false;
  });
  return best;
}

// The free target of row j nearest its low end (or its high end, going
// down), or -1. As targets are never freed, each search resumes where the
// last one from that end stopped: O(used words of the row) for the stage.
template <bool kDown>
static int32_t first_free_in(int32_t j) {
  for (int32_t &w = kDown ? free_hi[j] : free_lo[j]; kDown ? w >= used0[j] : w <= used1[j];
       kDown ? --w : ++w) {
    COUNT_WORK(1);
    if (uint64_t v = bits[j][w] & vacant[w]) return w * 64 + next_bit<kDown>(v);
  }
  return -1;
}

static int32_t first_free(int32_t j) {
  return downward ? first_free_in<true>(j) : first_free_in<false>(j);
}

// The first free target of uncounted row j, from the first word that still
// has a free target at all, or -1: O(1) a row when the rows are full.
static int32_t first_free_uncounted(int32_t j) {
  while (vacant_lo < nw && vacant[vacant_lo] == 0) ++vacant_lo, COUNT_WORK(1);
  free_lo[j] = std::max(free_lo[j], vacant_lo);
  return first_free_in<false>(j);
}

// A queued target that is still free and has a single contender, or -1.
static int32_t next_forced() {
  while (forced_count > 0) {
    int32_t k = forced[--forced_count];
    if (has(vacant, k) && contender_count(k) == 1) return k;
  }
  return -1;
}

// The agent to seat next, and in `k` the target it is forced to take (-1
// when it chooses); 0 when every agent has had its turn. `q` is the place in
// in_order, -1 until the order is needed: only once the first forced pairs
// run out.
static int32_t next_to_seat(int32_t &q, int32_t &k) {
  k = next_forced();
  if (k >= 0) return sole_contender(k);
  if (q < 0) {
    if (res == n || res == m) return 0;
    order_by_last_target(), q = 0;
  }
  while (q < n && seat[in_order[q]] >= 0) ++q;
  return q < n ? in_order[q++] : 0;
}

// O(E) over the counted rows, each walked three times (counted, withdrawn
// and chosen from), and O(used words) over the others.
static void seat_greedily() {
  count_contenders();
  vacant_lo = 0, downward = false;
  int32_t q = -1, k;
  for (int32_t j = next_to_seat(q, k); j > 0; j = next_to_seat(q, k)) {
    if (counted(j)) {
      withdraw(j);
      if (k < 0) k = least_contended(j);
    } else {
      k = first_free_uncounted(j);
    }
    if (k >= 0) sit(j, k);
  }
}

// ---- augmenting paths ----------------------------------------------------------
// Targets are only ever taken, never freed: an augmenting path keeps every
// target it passes held and takes one more. And a free agent from which no
// augmenting path starts never gets one later: the targets such a search
// reached, and their holders, form a closed region (every row of its agents
// lies within it) that no augmenting path can enter and leave again. Both
// facts let later searches skip what earlier ones settled.

// Fills `set` with the targets that are not dead.
static void fill_open_targets(uint64_t *set) {
  for (int32_t w = 0; w < nw; ++w) set[w] = word_of_targets(w) & ~dead[w];
}

// Whether agent j is free and may yet get a target.
static bool open_agent(int32_t j) { return seat[j] < 0 && ca[j] > 0 && !hopeless[j]; }

// Breadth-first layers from all open agents over alternating paths: agent
// layer L reaches targets of layer L (recorded in untried[L] and target_layer),
// whose holders form layer L + 1. Stops after the first layer that reaches a
// free target; false when none does. The free agents come first in queue.
static bool layer() {
  fill_open_targets(unreached);
  roots = 0;
  COUNT_WORK(n);
  for (int32_t j = 1; j <= n; ++j)
    if (open_agent(j)) agent_layer[j] = 0, queue[roots++] = j;
  last_layer = INT32_MAX;
  int32_t queued = roots;
  for (int32_t q = 0; q < queued && agent_layer[queue[q]] <= last_layer; ++q) {
    int32_t j = queue[q], level = agent_layer[j];
    uint64_t *layer_targets = untried[level];
    scan(j, unreached, [&](int32_t k) {
      drop(unreached, k);
      target_layer[k] = level;
      layer_targets[k >> 6] |= uint64_t(1) << (k & 63);
      if (to[k] == 0)
        last_layer = level;
      else
        agent_layer[to[k]] = level + 1, queue[queued++] = to[k];
      return false;
    });
  }
  return last_layer != INT32_MAX;
}

// Depth-first step of a phase from agent j along the layers; 1 when j ends
// up holding a target (re-seating the agents on the way), else 0. Enters an
// agent at most once a phase and nests at most n calls deep.
static int32_t match(int32_t j) {
  int32_t level = agent_layer[j];
  uint64_t *candidates = untried[level];
  return scan(j, candidates, [j, level, candidates](int32_t k) {
    drop(candidates, k);  // its holder, if any, is entered now and never again this phase
    if (to[k] == 0)
      drop(vacant, k);
    else if (level == last_layer || !match(to[k]))
      return false;
    to[k] = j, seat[j] = k;
    return true;
  });
}

// Whether the seating is already largest, plainly: every target is taken,
// or every agent with a candidate is seated.
static bool all_seated() {
  if (res == m) return true;
  COUNT_WORK(n);
  for (int32_t j = 1; j <= n; ++j)
    if (seat[j] < 0 && ca[j] > 0) return false;
  return true;
}

// Empties live again for the next phase, touching only the targets that
// this phase reached: O(V) however many layers it had.
static void clear_layers() {
  COUNT_WORK(nw);
  for (int32_t w = 0; w < nw; ++w)
    for (uint64_t v = word_of_targets(w) & ~unreached[w] & ~dead[w]; v; v &= v - 1) {
      int32_t k = w * 64 + std::countr_zero(v);
      COUNT_WORK(1);
      drop(untried[target_layer[k]], k);
    }
}

// Calls f(k) for the targets k of row j still unreached in this pass, as
// scan does, and notes in `blocked` a target that another search of this
// pass reached and that is not dead: then the running search sees less than
// all it could reach, and its failure proves nothing.
template <bool kDown, class F>
static bool scan_unreached_in(int32_t j, F f) {
  for (int32_t i = used0[j]; i <= used1[j]; ++i) {
    int32_t w = kDown ? used0[j] + used1[j] - i : i;
    COUNT_WORK(1);
    blocked |= (bits[j][w] & ~unreached[w] & ~dead[w] & ~searched[w]) != 0;
    for (uint64_t v = bits[j][w] & unreached[w]; v;) {
      int32_t b = next_bit<kDown>(v);
      COUNT_WORK(1);
      if (f(w * 64 + b)) return true;
      v = bits[j][w] & unreached[w] & past<kDown>(b);  // a deeper search may have reached others
    }
  }
  return false;
}

template <class F>
static bool scan_unreached(int32_t j, F f) {
  return downward ? scan_unreached_in<true>(j, f) : scan_unreached_in<false>(j, f);
}

// Depth-first search for an augmenting path from agent j through the
// targets still unreached, each target tried once in a pass: after the
// layered searches of a phase it finds further, longer paths for O(E) a
// pass. A free target of its own row, when there is one, is taken before
// any deeper search: one search alone could otherwise use up a dense scenario.
static int32_t detour(int32_t j) {
  int32_t k = first_free(j);
  if (k >= 0) {
    drop(unreached, k), drop(vacant, k);
    to[k] = j, seat[j] = k;
    return 1;
  }
  return scan_unreached(j, [j](int32_t c) {
    drop(unreached, c);
    assert(trail_length < kMaxCount);  // a target is reached once a pass
    searched[c >> 6] |= uint64_t(1) << (c & 63), trail[trail_length++] = c;
    if (!detour(to[c])) return false;
    to[c] = j, seat[j] = c;
    return true;
  });
}

// Searches from free agent j; when the search fails having seen all it
// could reach, j is hopeless and the targets it reached are dead.
static int32_t search_from(int32_t j) {
  trail_length = 0, blocked = false;
  int32_t seated = detour(j);
  bool settled = !seated && !blocked;
  if (settled) hopeless[j] = 1;
  for (int32_t i = 0; i < trail_length; ++i) {
    int32_t k = trail[i];
    drop(searched, k);
    if (settled) dead[k >> 6] |= uint64_t(1) << (k & 63);
  }
  return seated;
}

// One detour pass from every open agent; whether it seated some, and at
// least an eighth of them.
static bool detour_pass() {
  int32_t tried = 0, seated = 0;
  downward = pass_downward = !pass_downward;
  fill_open_targets(unreached);
  COUNT_WORK(n);
  for (int32_t j = 1; j <= n; ++j)
    if (open_agent(j)) ++tried, seated += search_from(j);
  res += seated;
  return seated > 0 && 8 * seated >= tried;
}

// Layered phases until no augmenting path is left, each followed by a detour
// pass while `passes` lasts.
static void augment(int32_t passes) {
  for (bool more = layer(); more; more = layer()) {
    downward = phase_downward = !phase_downward;
    for (int32_t q = 0; q < roots; ++q)
      if (match(queue[q])) ++res;
    clear_layers();
    if (passes > 0) {
      detour_pass();
      --passes;
    }
  }
  clear_layers();
}

// No target dead or searched, no agent hopeless.
static void reset_searches() {
  std::fill(dead, dead + nw, 0);
  std::fill(searched, searched + nw, 0);
  std::fill(hopeless + 1, hopeless + n + 1, uint8_t(0));
}

// ---- scenarios of one word of targets ------------------------------------------
// With at most 64 targets every row fits one word, and the plain method is
// cheapest: each agent takes the first free target of its word, then an
// augmenting search from each agent left free, in turn. An agent with no
// augmenting path has none after later seats either, so one search each is
// enough. The targets a failed search tried stay tried until a search
// succeeds, as no path through them can reach a free target before the
// seating changes; so each target is tried once between two successes:
// O(m) word steps a success and O(n) more in all, O(V) per seat.

// Row j as one word: with one word of targets, a row is a bitset unless it
// is empty, and then its words are zero.
static uint64_t row_word(int32_t j) { return bits[j][0]; }

// Seats agent j, re-seating the holders on an augmenting path from it.
static bool seat_by_word(int32_t j) {
  for (uint64_t open = word_row[j] & ~word_tried; open; open = word_row[j] & ~word_tried) {
    int32_t k = std::countr_zero(open);
    COUNT_WORK(1);
    word_tried |= uint64_t(1) << k;
    if (to[k] == 0 || seat_by_word(to[k])) {
      to[k] = j, seat[j] = k;
      return true;
    }
  }
  return false;
}

// Each agent takes the first free target of its row, without a branch, as
// most small scenarios are settled by it.
static void seat_words_greedily() {
  uint64_t taken = 0;
  COUNT_WORK(n);
  for (int32_t j = 1; j <= n; ++j) {
    word_row[j] = row_word(j);
    uint64_t open = word_row[j] & ~taken, first = open & (0 - open);
    // 63 when there is none (the top bit keeps it branch-free): to[63] is
    // then written with what it holds.
    int32_t k = std::countr_zero(first | uint64_t(1) << 63);
    taken |= first;
    seat[j] = first ? k : -1;
    to[k] = first ? j : to[k];
    res += first != 0;
  }
}

// Lists in `waiting`, in order, the agents left free with a candidate.
static int32_t list_waiting() {
  int32_t waits = 0;
  COUNT_WORK(n);
  for (int32_t j = 1; j <= n; ++j) {
    waiting[waits] = j;
    waits += (seat[j] < 0) & (word_row[j] != 0);
  }
  return waits;
}

[[gnu::noinline]] static void assign_by_words() {
  static_assert(kWhole <= kMaxCount);
  res = 0;
  // Blocks of 8 of fixed length, a few stores each, stay within to as m <= 64.
  for (int32_t k = 0; k < m; k += 8) std::memset(to + k, 0, 8 * sizeof(int32_t));
  seat_words_greedily();
  int32_t waits = res < n && res < m ? list_waiting() : 0;
  word_tried = 0;
  for (int32_t q = 0; q < waits && res < m; ++q)
    if (word_row[waiting[q]] & ~word_tried && seat_by_word(waiting[q])) ++res, word_tried = 0;
}

// Scenarios of more than 64 targets.
[[gnu::noinline]] static void assign_by_rows() {
  free_all();
  if (count_pairs() == 0) return;
  seat_greedily();
  if (all_seated()) return;
  reset_searches();
  // Detour passes cut the work a lot in practice: first as long as they seat
  // enough, then after the layered searches of each phase. There are at most
  // sqrt(V) + 1 of them, and from any seating plain layered phases need only
  // O(sqrt(V)) more, so the whole stage stays O(E * sqrt(V)).
  int32_t passes = int32_t(std::sqrt(double(n + m))) + 1;
  pass_downward = phase_downward = false;
  for (bool worth = true; worth && passes > 0; --passes) worth = detour_pass();
  augment(passes);
}

// No pair at all: nobody is seated.
[[gnu::noinline]] static void assign_none() {
  res = 0;
  if (m > 0) std::fill(to, to + m, 0);  // batches of empty scenarios are common: no call for none
  if (n > 0) std::fill(seat + 1, seat + n + 1, -1);
}

// A plain branch, as in the build stage: the cheap kinds pay for no
// registers that the others need.
static void assign_any() {
  check_capacities();
  if (n == 0 || m == 0) return assign_none();
  if (m <= 64) return assign_by_words();
  assign_by_rows();
}

void assign() {
#ifdef REACHMATCH_WORK
  uint64_t before = work_done;
  assign_any();
  assign_work += work_done - before;
#else
  assign_any();
#endif
}
