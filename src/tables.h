// The state the stages share: static tables, zero at program start and
// reused by every scenario, so that a scenario allocates nothing. Each
// section says which stage writes it and what its entries hold. A stage
// touches an entry past the scenario's counts, or reads one left by an
// earlier scenario, only where its contract in solver.h says so.
#pragma once

#include <cstdint>

// Agents are numbered 1..n and targets 1..m; entry 0 of every per-agent and
// per-target input table is never used, hence one spare entry.
constexpr int kMaxCount = 3009;
constexpr int kCap = kMaxCount + 1;

// ---- input of one scenario, written by the reader ----
inline int32_t t;                   // time budget
inline int32_t n;                   // number of agents, 0..kMaxCount
inline int32_t m;                   // number of targets, 0..kMaxCount
inline int32_t x[kCap], y[kCap];    // agent position
inline int32_t s[kCap];             // agent speed
inline int32_t xx[kCap], yy[kCap];  // target position

// 128-bit unsigned arithmetic (a GCC and Clang extension on 64-bit targets).
__extension__ typedef unsigned __int128 u128;

// ---- target grid, written by the build stage ----
// Inside the solver targets are renumbered 0..m-1 by a grid of gw x gh cells
// of cw x ch over their bounding box from (gx, gy): row by row, left to right,
// so that a run of cells within a grid row is a run of target numbers.
// order[i] is the input number of target i; cell[c] is the first target of
// cell c, and cell[gw * gh] = m. A scenario tested whole (at most kWhole
// targets, or no agents) gets a grid of one cell in input order; a larger
// one a sorted grid, of one cell or more.
constexpr int kPerCell = 3;         // targets a cell, about
constexpr int kWhole = 64;          // targets tested whole, without sorting
constexpr int kCells = kMaxCount;   // enough: gw * gh stays below 1.5 * m / kPerCell + 1
inline int64_t bx0, bx1, by0, by1;  // bounding box of the targets; empty when m = 0
inline int32_t gw, gh;
inline int64_t gx, gy, cw, ch;
inline double per_cw, per_ch;  // 1 / cw and 1 / ch, for the cell indices of the probes
inline int32_t cell[kCells + 1];
inline int16_t order[kMaxCount];
inline int32_t target_cell[kCap];  // scratch: the cell of each target (input number)
inline double tx[kMaxCount + 4], ty[kMaxCount + 4];  // target position; padded for the kernel
inline int32_t ix[kMaxCount], iy[kMaxCount];         // the same, exact, for the band of doubt;
                                                     // of a sorted grid only: else xx, yy serve

// ---- per-agent values of the double test, written by the build stage ----
inline double px[kCap], py[kCap];            // agent position as double
inline double band_lo[kCap], band_hi[kCap];  // band of doubt on the squared distance (reach.h)
inline u128 reach2[kCap];                    // squared reach, exact
inline double median_scratch[kCap];          // scratch: band_lo of every agent, for its median
// Agents within 32767 of every target on both axes are tested in 16-bit
// lanes: positions relative to the box's corner, x in the low half and y in
// the high half of a 32-bit word (wrapped: the differences alone must fit),
// and the squared reach clamped to 2^31 - 1, above any such squared distance.
inline int32_t pair16[kMaxCount + 8];  // grid positions of the targets; padded for the kernel
inline int32_t near16[kCap];           // agent position, or
inline int32_t reach16[kCap];          // the squared reach; -1 when the agent is not so near

// ---- candidate rows, written by the build stage ----
// Row j holds the ca[j] targets that agent j can reach, as a bitset of nw
// words in bits[j], zero outside [used0[j], used1[j]]: a row is cleared, and
// walked, at the cost of the words it uses. With one word of targets (at
// most 64) only bits[j][0] is used.
constexpr int kWords = (kMaxCount + 63) / 64;
static_assert(kWhole <= 64, "a scenario tested whole has rows of one word");
inline int32_t nw;  // words of a row: (m + 63) / 64
inline int32_t ca[kCap];
inline uint64_t bits[kCap][kWords];
inline int32_t used0[kCap], used1[kCap];  // an empty row has used0 > used1

// ---- assignment, written by the assignment stage ----
inline int32_t to[kMaxCount];    // agent holding each target, 0 when free
inline int32_t seat[kCap];       // target held by each agent, -1 when none
inline int32_t res;              // agents seated in the scenario
inline uint64_t vacant[kWords];  // free targets
// Seating.
inline int64_t contenders[kMaxCount];  // agents still to seat listing each target in a counted
                                       // row: their count << 32 plus the sum of their numbers
inline int32_t forced[kMaxCount];      // targets whose count fell to one, to try
inline int32_t forced_count;           // entries of forced
inline int32_t last_of[kCap];          // last target of each row, m for an empty one
inline int32_t per_end[kCap + 1];      // agents per last target, then their places
inline int32_t in_order[kCap];         // agents by increasing last target
inline int32_t vacant_lo;              // words of vacant below it are empty
inline bool downward;                  // rows walked from their high end in this pass
inline int32_t free_lo[kCap];          // words of each row below it hold no free target
inline int32_t free_hi[kCap];          // nor above it
// Augmenting paths.
inline uint64_t unreached[kWords];       // targets not yet reached in this phase or pass
inline uint64_t dead[kWords];            // targets that no augmenting path can pass any more
inline uint8_t hopeless[kCap];           // free agents that no augmenting path can start from
inline bool pass_downward;               // the direction of the last detour pass
inline bool phase_downward;              // and of the last phase
inline int32_t queue[kCap];              // agents in the order the layers reached them
inline int32_t roots;                    // free agents at the head of queue
inline int32_t agent_layer[kCap];        // layer of each agent in the current phase
inline int32_t target_layer[kMaxCount];  // layer that reached each target in the current phase
inline int32_t last_layer;               // layer at which the phase found a free target
inline uint64_t searched[kWords];        // targets reached by the running detour search
inline int32_t trail[kMaxCount];         // the same, as a list
inline int32_t trail_length;             // entries of trail
inline bool blocked;                     // the running search met a target reached elsewhere
// Targets reached by each layer and not yet tried by a search; all empty
// between phases, so that a phase clears only what it set.
inline uint64_t untried[kCap][kWords];
// Scenarios of at most 64 targets.
inline uint64_t word_row[kCap];  // each row as one word
inline uint64_t word_tried;      // targets tried since the last seat
inline int32_t waiting[kCap];    // agents left free by the first seating, with a candidate

// ---- scratch of the certificate check ----
inline uint64_t cover[kWords];  // targets in the cover
inline uint8_t reached[kCap];   // agents reached by alternating paths from free agents
inline int32_t cq[kCap];        // their queue
inline uint8_t numbered[kCap];  // input targets met in order

// ---- work counter, in a build of its own (REACHMATCH_WORK) ----
// Units of work (pairs tested, row entries and words walked, targets and
// agents stepped over), and the n * m pairs that testing every pair costs:
// the benchmark's search for slow structure weighs the one against the other.
#ifdef REACHMATCH_WORK
inline uint64_t work_done, floor_pairs;
inline uint64_t assign_work;  // the part of work_done spent in the assignment stage
#define COUNT_WORK(units) (void)(work_done += uint64_t(units))
#else
#define COUNT_WORK(units) (void)0
#endif
