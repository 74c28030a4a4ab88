#!/usr/bin/env python3
"""Writes a scenario stream of one workload kind to standard output.

    gen.py KIND [--size N] [--count C] [--seed S]

Deterministic for a given seed. N is the number of agents (and targets, but
for `surplus`, which has N // 2 targets); `tiny` ignores it.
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


def tiny(rng, size):
    n, m = rng.randint(0, 8), rng.randint(0, 8)
    pts = lambda count: [(rng.randint(-20, 20), rng.randint(-20, 20)) for _ in range(count)]
    return rng.randint(1, 3), [(px, py, rng.randint(0, 6)) for px, py in pts(n)], pts(m)


KINDS = {
    "random": random_kind(8), "sparse": random_kind(2), "dense": random_kind(1500),
    "clusters": clusters, "boundary": boundary, "complete": complete, "surplus": surplus,
    "nested": nested, "chain": chain, "wide": wide, "tiny": tiny,
}
DEFAULT_COUNT = {"tiny": 200_000}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("kind", choices=sorted(KINDS))
    ap.add_argument("--size", type=int, default=3009)
    ap.add_argument("--count", type=int)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    count = args.count if args.count is not None else DEFAULT_COUNT.get(args.kind, 20)
    rng = random.Random(f"{args.kind}/{args.size}/{args.seed}")
    out = [str(count)]
    for _ in range(count):
        t, agents, targets = KINDS[args.kind](rng, args.size)
        out.append(f"{t}\n{len(agents)}")
        out.extend(f"{px} {py} {sp}" for px, py, sp in agents)
        out.append(str(len(targets)))
        out.extend(f"{px} {py}" for px, py in targets)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
