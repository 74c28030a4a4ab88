#!/usr/bin/env python3
"""Writes a scenario stream of one workload kind to standard output.

    gen.py KIND [--size N] [--count C] [--seed S]

Deterministic for a given seed. N is the number of agents (and targets, but
for `surplus`, which has N // 2 targets, `stair_surplus`, 5% fewer, the
`runs` kinds, one fewer, and `lattice`, the largest square not above N);
`tiny`, `tiny_padded`, `small` and `empty` ignore it.
"""
import argparse
import math
import random
import sys

SIDE = 1_000_000  # side of the square that most kinds scatter points in


def uniform(rng, count, side=SIDE):
    return [(rng.randrange(side), rng.randrange(side)) for _ in range(count)]


def reach_for_degree(degree, targets, side=SIDE):
    """Reach whose circle holds about `degree` of `targets` uniform points."""
    return side * math.sqrt(degree / (math.pi * targets))


def random_kind(degree, side=SIDE):
    def make(rng, size):
        r = reach_for_degree(degree, size, side)
        t = 1000
        agents = [(px, py, max(1, round(r * rng.uniform(0.8, 1.2) / t)))
                  for px, py in uniform(rng, size, side)]
        return t, agents, uniform(rng, size, side)
    return make


def clusters(rng, size):
    centres = uniform(rng, 12)
    def around(count):
        pts = []
        for _ in range(count):
            cx, cy = rng.choice(centres)
            pts.append((round(rng.gauss(cx, 20000)), round(rng.gauss(cy, 20000))))
        return pts
    far = size // 20
    agents = [(px, py, rng.randint(2, 12)) for px, py in around(size - far)]
    agents += [(rng.randrange(50 * SIDE, 60 * SIDE), rng.randrange(SIDE), 5) for _ in range(far)]
    rng.shuffle(agents)
    return 1000, agents, around(size)


def boundary(rng, size):
    # Agents on a lattice of spacing 5c; each target lies exactly at the reach
    # 5c of one agent (offset 3c, 4c) or one unit beyond it.
    c = 1000
    side = math.ceil(math.sqrt(size))
    agents, targets = [], []
    for j in range(size):
        ax, ay = (j % side) * 5 * c, (j // side) * 5 * c
        agents.append((ax, ay, 5 * c))
        targets.append((ax + 3 * c + (j % 2), ay + 4 * c))
    rng.shuffle(targets)
    return 1, agents, targets


def complete(rng, size):
    return 10, [(px, py, SIDE) for px, py in uniform(rng, size)], uniform(rng, size)


def surplus(rng, size):
    return 10, [(px, py, SIDE) for px, py in uniform(rng, size)], uniform(rng, size // 2)


def nested(rng, size):
    # Targets at x = 2k; agent j at the origin with reach 2j: targets 1..j.
    return 1, [(0, 0, 2 * j) for j in range(1, size + 1)], [(2 * k, 0) for k in range(1, size + 1)]


def chain(rng, size):
    # Agent j between targets j and j + 1, agents shuffled.
    agents = [(2 * j + 1, 0, 1) for j in range(1, size + 1)]
    rng.shuffle(agents)
    return 1, agents, [(2 * k, 0) for k in range(1, size + 1)]


def wide(rng, size):
    side = 1 << 32
    r = reach_for_degree(8, size, side)
    t = 10000
    pts = lambda count: [(rng.randrange(side) - (1 << 31), rng.randrange(side) - (1 << 31))
                         for _ in range(count)]
    return t, [(px, py, round(r * rng.uniform(0.8, 1.2) / t)) for px, py in pts(size)], pts(size)


def list_cap(m):
    """Longest list row of a scenario of m targets: 4 words of 16 entries per 64 targets."""
    return 4 * ((m + 63) // 64)


SHUFFLE_RUN = 128


def equal_rows_kind(length_of):
    # Targets on a line at x = 2k; agent j reaches the run of `length` targets
    # that ends at target max(j, length), so every row has exactly that length
    # and agent j -> target j seats everyone. Agents shuffled within runs of
    # 128: a greedy seating then leaves many agents free, each phase of
    # shortest paths seats few, and the paths grow a layer each phase.
    def make(rng, size):
        length = min(length_of(size), size)
        agents = []
        for j in range(1, size + 1):
            end = max(j, length)
            agents.append((2 * end - length + 1, 0, length - 1))
        for b in range(0, size, SHUFFLE_RUN):
            run = agents[b:b + SHUFFLE_RUN]
            rng.shuffle(run)
            agents[b:b + SHUFFLE_RUN] = run
        return 1, agents, [(2 * k, 0) for k in range(1, size + 1)]
    return make


def misleading_sample(rng, size):
    # Targets on one vertical line; the first 63 agents reach nothing but their
    # own spot, the others just short of the length of the targets' box, so
    # that none takes the box whole and a grid sized on the first agents'
    # reach would be far too fine for the rest.
    span = 1_000_000
    targets = [(0, rng.randrange(span)) for _ in range(size)]
    still = min(63, size)
    agents = [(rng.randrange(-5, 5), rng.randrange(span), 0) for _ in range(still)]
    agents += [(rng.randrange(-5, 5), rng.randrange(span), span - rng.randrange(1, 1000))
               for _ in range(size - still)]
    return 1, agents, targets


# ---- structured families on a line ------------------------------------------
# Targets 1..m at x = 2k on the x axis. An agent at x = a + b with speed
# b - a (budget 1) reaches exactly the run of targets a..b, both ends
# included: |2k - a - b| <= b - a holds for a <= k <= b and no other k.


def line_targets(m):
    return [(2 * k, 0) for k in range(1, m + 1)]


def run_agent(a, b):
    return (a + b, 0, b - a)


def shuffle_blocks(rng, items, block):
    """Shuffles `items` within consecutive blocks of `block`; all of it for 0."""
    block = block or len(items)
    for b in range(0, len(items), block):
        run = items[b:b + block]
        rng.shuffle(run)
        items[b:b + block] = run


def mirrored(make):
    """The same scenario mirrored left to right: cost must not depend on it."""
    def mirror(rng, size):
        t, agents, targets = make(rng, size)
        return t, [(-px, py, sp) for px, py, sp in agents], [(-px, py) for px, py in targets]
    return mirror


def runs_kind(length_of, block_of):
    # Agent j reaches the run of L targets that ends at target max(j, L), and
    # one extra agent the last run, so that no target is listed only once and
    # nothing is forced; the right end of each run is the target to take.
    # Agents shuffled within blocks of block_of(L) (0: fully).
    def make(rng, size):
        m = max(size - 1, 1)
        length = max(1, min(length_of(m), m))
        agents = [run_agent(max(j, length) - length + 1, max(j, length)) for j in range(1, m + 1)]
        agents.append(run_agent(m - length + 1, m))
        shuffle_blocks(rng, agents, block_of(length))
        return 1, agents, line_targets(m)
    return make


def stair_surplus(rng, size):
    # The stair of equal rows with 5% fewer targets than agents, the agents
    # spread along it: agent j's run ends at target j * m / size (at least
    # L), so neighbours share runs, and the free agents left over, that no
    # path can seat, sit all along the line.
    m = max(1, size * 19 // 20)
    length = min(list_cap(m), m)
    agents = []
    for j in range(1, size + 1):
        end = max(length, round(j * m / size))
        agents.append(run_agent(end - length + 1, end))
    shuffle_blocks(rng, agents, SHUFFLE_RUN)
    return 1, agents, line_targets(m)


def centred_agent(k, half, m):
    """An agent on target k reaching `half` targets either side, clipped."""
    return run_agent(max(1, k - half), min(m, k + half))


def twins_kind(block):
    # Two identical agents on every other target k of the line, each reaching
    # the run of 187 targets that ends at k (at least 187); agents shuffled in
    # blocks of `block` (0: fully).
    def make(rng, size):
        length = min(187, size)
        agents = []
        for k in range(1, size + 1, 2):
            end = max(k, length)
            agents += [run_agent(end - length + 1, end)] * 2
        agents = agents[:size]
        shuffle_blocks(rng, agents, block)
        return 1, agents, line_targets(size)
    return make


def twins_small(rng, size):
    # Found by search.py: scenarios just past one word of targets, 65 on a
    # line, two agents on every other one, each reaching the run of 63 that
    # ends there, shuffled and mirrored; each scenario pays the grid's set-up
    # and one search that fails over rows of nearly every target.
    m, length = 65, 63
    agents = []
    for k in range(1, m + 1, 2):
        end = max(k, length)
        agents += [run_agent(end - length + 1, end)] * 2
    agents = agents[:m]
    rng.shuffle(agents)
    return 1, [(-px, py, sp) for px, py, sp in agents], [(-px, py) for px, py in line_targets(m)]


def centred_kind(halves):
    # Agent j on target j reaching halves[j % len(halves)] targets either
    # side, clipped at the ends of the line; agents shuffled.
    def make(rng, size):
        agents = [centred_agent(j, halves[j % len(halves)], size) for j in range(1, size + 1)]
        rng.shuffle(agents)
        return 1, agents, line_targets(size)
    return make


def lattice(rng, size):
    # An agent and a target on every point of a square lattice of spacing 10;
    # reach sqrt(60) spacings, 185 points, the most below 191.
    side = max(1, math.isqrt(size))
    points = [(10 * i, 10 * j) for j in range(side) for i in range(side)]
    return 1, [(px, py, 77) for px, py in points], points


def lattice_near(rng, size):
    # Found by search.py: the lattice with two agents on every other point,
    # each reaching the points within sqrt(2) spacings, shuffled and
    # mirrored: a few candidates each, where testing every pair in 16-bit
    # lanes is cheap and each agent's walk of the grid is not.
    side = max(1, math.isqrt(size))
    points = [(10 * i, 10 * j) for j in range(side) for i in range(side)]
    agents = [(-px, py, 14) for px, py in points[::2] for _ in range(2)][:size]
    rng.shuffle(agents)
    return 1, agents, [(-px, py) for px, py in points]


def pythagorean_triple(rng, longest):
    """(a, b, c) with a^2 + b^2 = c^2 and 5 <= c <= longest, by Euclid's formula."""
    while True:
        u = rng.randint(2, math.isqrt(longest))
        v = rng.randint(1, u - 1)
        if math.gcd(u, v) == 1 and (u - v) % 2 == 1 and u * u + v * v <= longest:
            k = rng.randint(1, longest // (u * u + v * v))
            return k * (u * u - v * v), k * 2 * u * v, k * (u * u + v * v)


def pythagorean(rng, size):
    # Agents in a box of 20,000 with reaches 5 to 8200; each agent's own
    # target lies at exactly its reach (a Pythagorean triple), or for every
    # other agent one unit further along x, just out of reach.
    agents, targets = [], []
    for j in range(size):
        a, b, c = pythagorean_triple(rng, 8200)
        if rng.random() < 0.5:
            a, b = b, a
        sx, sy = rng.choice([-1, 1]), rng.choice([-1, 1])
        px, py = rng.randrange(20000), rng.randrange(20000)
        agents.append((px, py, c))
        targets.append((px + sx * (a + j % 2), py + sy * b))
    rng.shuffle(targets)
    return 1, agents, targets


def clusters_dense(rng, size):
    # Four tight clusters of targets and agents in a box of 20,000, each
    # agent reaching a few hundred of its cluster; one agent in twenty far
    # from every target, one in a hundred reaching every target.
    centres = [(rng.randrange(4000, 16000), rng.randrange(4000, 16000)) for _ in range(4)]
    def around():
        cx, cy = rng.choice(centres)
        return round(rng.gauss(cx, 1500)), round(rng.gauss(cy, 1500))
    far, long = size // 20, size // 100
    agents = [around() + (rng.randint(600, 1800),) for _ in range(size - far - long)]
    agents += [around() + (rng.randint(50000, 100000),) for _ in range(long)]
    agents += [(rng.randrange(50 * SIDE, 60 * SIDE), rng.randrange(SIDE), 2000) for _ in range(far)]
    rng.shuffle(agents)
    return 1, agents, [around() for _ in range(size)]


def small(rng, size):
    # Scenarios just past one word of targets: 65 to 200 of each, random, about
    # 8 candidates an agent.
    n, m = rng.randint(65, 200), rng.randint(65, 200)
    r = reach_for_degree(8, m)
    return 1000, [(px, py, max(1, round(r / 1000))) for px, py in uniform(rng, n)], uniform(rng, m)


# Radius with many lattice points: 5^2 * 13 * 17 * 29 * 37 * 41, of 4 * 5 * 3^5
# = 4860 points, and above 2^27, so that coordinates spread past 2^26.
BAND_FACTORS = [(5, 2), (13, 1), (17, 1), (29, 1), (37, 1), (41, 1)]
BAND_RADIUS = math.prod(p**e for p, e in BAND_FACTORS)


def circle_points(factors):
    """Every lattice point at distance exactly r = prod p^e from the origin, for
    `factors` of (p, e) with primes p = 1 mod 4: each p is a Gaussian prime
    times its conjugate, and each way to split the 2e factors of p of r^2
    between a point and its conjugate gives one point, times the four units."""
    points = [(1, 0)]
    for p, e in factors:
        a = next(a for a in range(1, p) if math.isqrt(p - a * a) ** 2 == p - a * a)
        b = math.isqrt(p - a * a)
        powers = [(1, 0)]
        for _ in range(2 * e):
            u, v = powers[-1]
            powers.append((u * a - v * b, u * b + v * a))
        split = [(u * w + v * z, v * w - u * z)  # powers[i] * conj(powers[2e - i])
                 for i, (u, v) in enumerate(powers) for w, z in [powers[2 * e - i]]]
        points = [(u * w - v * z, u * z + v * w) for u, v in points for w, z in split]
    return sorted({q for u, v in points for q in [(u, v), (-v, u), (-u, -v), (v, -u)]})


_band_points = []


# The eight lattice points at squared distance r^2 + 1, beside the axes.
BEYOND = [(sx * BAND_RADIUS, sy) for sx in (-1, 1) for sy in (-1, 1)] + \
    [(sy, sx * BAND_RADIUS) for sx in (-1, 1) for sy in (-1, 1)]


def band(rng, size):
    # Agents at one point, every target exactly on their reach circle but for
    # eight just beyond it: each pair falls in the double's band of doubt and
    # only the exact test decides.
    if not _band_points:
        _band_points.extend(circle_points(BAND_FACTORS))
    cx, cy = -123456789, 98765432
    count = min(size, len(_band_points))
    points = rng.sample(_band_points, count)[:max(0, count - 8)] + BEYOND[:min(8, count)]
    rng.shuffle(points)
    return 1, [(cx, cy, BAND_RADIUS) for _ in range(size)], [(cx + px, cy + py) for px, py in points]


def tiny(rng, size):
    n, m = rng.randint(0, 8), rng.randint(0, 8)
    pts = lambda count: [(rng.randint(-20, 20), rng.randint(-20, 20)) for _ in range(count)]
    return rng.randint(1, 3), [(px, py, rng.randint(0, 6)) for px, py in pts(n)], pts(m)


def empty(rng, size):
    return 0, [], []


KINDS = {
    "random": random_kind(8), "sparse": random_kind(2), "dense": random_kind(1500),
    "clusters": clusters, "boundary": boundary, "complete": complete, "surplus": surplus,
    "nested": nested, "chain": chain, "wide": wide, "tiny": tiny,
    "equal_rows": equal_rows_kind(list_cap),
    "equal_rows_bitset": equal_rows_kind(lambda m: list_cap(m) + 1),
    "equal_rows_half": equal_rows_kind(lambda m: list_cap(m) // 2),
    "misleading_sample": misleading_sample, "band": band, "empty": empty,
    "tiny_padded": tiny,
    "runs": runs_kind(list_cap, lambda L: 5 * L // 6),
    "runs_half": runs_kind(lambda m: list_cap(m) // 2, lambda L: 0),
    "runs_bitset": runs_kind(lambda m: list_cap(m) + 1, lambda L: 5 * L // 6),
    "stair_surplus": stair_surplus, "twins": twins_kind(0),
    "twins_blocks": twins_kind(SHUFFLE_RUN),  # found by search.py
    "centred": centred_kind([93]), "centred_bitset": centred_kind([95]),
    "centred_two": centred_kind([93, 40]), "lattice": lattice, "pythagorean": pythagorean,
    "clusters_dense": clusters_dense, "small": small, "twins_small": twins_small,
    "lattice_near": lattice_near,
}
for _kind in ("runs", "runs_half", "runs_bitset"):
    KINDS[_kind + "_mirror"] = mirrored(KINDS[_kind])
# The heavy structured kinds: a batch of 5 largest scenarios is enough.
HEAVY = ["lattice_near", "runs", "runs_half", "runs_bitset", "runs_mirror", "runs_half_mirror",
         "runs_bitset_mirror", "stair_surplus", "twins", "twins_blocks", "centred", "centred_bitset",
         "centred_two", "lattice", "pythagorean", "clusters_dense"]
DEFAULT_COUNT = {"tiny": 200_000, "tiny_padded": 200_000, "empty": 2_000_000, "small": 20_000,
                 "twins_small": 5_000,
                 **{k: 20 for k in HEAVY}}
SPACES = [" ", "  ", "\t", "\n", "\r\n", " \t\n", "\n\n"]


def plain(numbers, rng):
    """Numbers of one line (a count, the budget, an agent or a target), as is."""
    return " ".join(map(str, numbers))


def padded(numbers, rng):
    """The same numbers with leading zeros, + signs and mixed white space."""
    def number(v):
        sign = "-" if v < 0 else rng.choice(["", "+"])
        return sign + "0" * rng.choice([0, 0, 1, 3, 12]) + str(abs(v))
    return "".join(number(v) + rng.choice(SPACES) for v in numbers)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("kind", choices=sorted(KINDS))
    ap.add_argument("--size", type=int, default=3009)
    ap.add_argument("--count", type=int)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    count = args.count if args.count is not None else DEFAULT_COUNT.get(args.kind, 20)
    rng = random.Random(f"{args.kind}/{args.size}/{args.seed}")
    text = padded if args.kind == "tiny_padded" else plain
    out = [str(count)]
    for _ in range(count):
        t, agents, targets = KINDS[args.kind](rng, args.size)
        out.append(text([t], rng))
        out.append(text([len(agents)], rng))
        out.extend(text(agent, rng) for agent in agents)
        out.append(text([len(targets)], rng))
        out.extend(text(target, rng) for target in targets)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
