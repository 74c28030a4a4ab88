#!/usr/bin/env python3
"""Search for slow structure: a hill-climbing search over the parameters of
structured families (lines and lattices of targets, runs around every switch
of the method, one-sided or centred, shuffled in blocks or fully, surplus
agents or targets, duplicates, mirrored) for the largest cost over the floor.

    python3 bench/search.py [--seconds S] [--seed N] [--measure work|time] [--confirm K]

The cost is the work-counting build's units over n * m, the pairs that testing
every pair costs (--measure work, the default: deterministic, so a seed gives
the same search), or reachmatch's wall time over the floor probe's on the
same batch (--measure time). Every point tried goes to bench/out/search.csv;
the worst few are printed, and with --confirm the K worst are timed against
the floor probe, on batches of 5 scenarios, median of 5 runs, beside their
work ratio. Scratch files go to bench/out/search/, removed at the end.
"""
import argparse
import csv
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen  # noqa: E402
import run  # noqa: E402

SCRATCH = os.path.join(run.OUT, "search")
MAX = 3009

# ---- the families -----------------------------------------------------------


def switch_lengths(m):
    """Run lengths at the switches of the method for m targets: the longest
    list row and one past it, half of it, and one word."""
    cap = gen.list_cap(m)
    return sorted({v for v in (cap - 1, cap, cap + 1, cap // 2, 63, 64, 65, 2 * cap) if 1 <= v <= m})


def line(p, rng):
    """Targets on a line (gen's geometry); agents on every `step`-th target in
    `copies`, spread over n = m * (1 + surplus), each reaching a run of
    `length` (or, for every other agent, `length2`) that ends at its target or
    is centred on it; an extra agent on the last run; shuffled in blocks of
    `block` (0 not at all, -1 fully); mirrored."""
    m = p["m"]
    n = max(1, min(MAX, round(m * (1 + p["surplus"]))))
    places = [k for k in range(1, m + 1, p["step"]) for _ in range(p["copies"])]
    agents = []
    for j in range(n - p["extra"]):
        k = places[j * len(places) // n]
        length = min(m, p["length2"] if p["length2"] and j % 2 else p["length"])
        if p["centred"]:
            agents.append(gen.centred_agent(k, length // 2, m))
        else:
            end = min(max(k, length), m)
            agents.append(gen.run_agent(end - length + 1, end))
    if p["extra"]:
        agents.append(gen.run_agent(m - min(m, p["length"]) + 1, m))
    shuffle(rng, agents, p["block"])
    return 1, agents, gen.line_targets(m)


def lattice(p, rng):
    """Targets on every point of a square lattice of `side` (spacing 10), agents
    on every `step`-th point in `copies`, each reaching sqrt(r2) spacings;
    shuffled in blocks of `block`; mirrored."""
    side = p["side"]
    points = [(10 * i, 10 * j) for j in range(side) for i in range(side)]
    reach = int((100 * p["r2"]) ** 0.5)
    agents = [(px, py, reach) for px, py in points[::p["step"]] for _ in range(p["copies"])]
    agents = agents[:MAX]
    shuffle(rng, agents, p["block"])
    return 1, agents, points


def shuffle(rng, agents, block):
    if block:
        gen.shuffle_blocks(rng, agents, 0 if block < 0 else block)


def mirror(scenario):
    t, agents, targets = scenario
    return t, [(-px, py, sp) for px, py, sp in agents], [(-px, py) for px, py in targets]


def line_space(p):
    """Values each parameter of a line may take, given the others."""
    m = p["m"]
    lengths = switch_lengths(m) + [max(1, p["length"] + d) for d in (-2, -1, 1, 2)]
    lengths += [max(1, p["length"] * 5 // 6), min(m, p["length"] * 6 // 5)]
    blocks = [0, -1, 128] + [max(2, p["length"] * f // 6) for f in (3, 5, 6, 12)]
    return {
        "m": [65, 100, 129, 200, 500, 1000, 2000, 2850, 3008],
        "length": [v for v in lengths if 1 <= v <= m],
        "length2": [0] + [v for v in switch_lengths(m) + [p["length"] // 2] if v >= 1],
        "centred": [False, True], "step": [1, 2], "copies": [1, 2],
        "surplus": [-0.1, -0.05, 0.0, 0.05], "extra": [0, 1], "block": blocks,
        "mirror": [False, True],
    }


def lattice_space(p):
    return {
        "side": [9, 12, 20, 30, 40, 54], "r2": [1, 2, 5, 13, 25, 40, 60, 61, 80, 120],
        "step": [1, 2], "copies": [1, 2], "block": [0, -1, p["side"], 128],
        "mirror": [False, True],
    }


FAMILIES = {"line": (line, line_space), "lattice": (lattice, lattice_space)}


def random_point(rng):
    family = rng.choice(sorted(FAMILIES))
    if family == "line":
        m = rng.choice([200, 1000, 3008])
        p = {"m": m, "length": rng.choice(switch_lengths(m)), "length2": 0, "centred": False,
             "step": 1, "copies": 1, "surplus": 0.0, "extra": 0, "block": 0, "mirror": False}
    else:
        p = {"side": 54, "r2": 60, "step": 1, "copies": 1, "block": 0, "mirror": False}
    for _ in range(3):
        p = mutate(family, p, rng)
    return family, p


def mutate(family, p, rng):
    """p with one parameter moved to another of its values."""
    space = FAMILIES[family][1](p)
    key = rng.choice(sorted(space))
    q = dict(p)
    q[key] = rng.choice(space[key])
    if family == "line":
        q["length"] = max(1, min(q["length"], q["m"]))
        q["length2"] = min(q["length2"], q["m"])
    return q


def write_batch(family, p, count, path):
    """A stream of `count` scenarios of the family at p, as gen.py writes them."""
    rng = random.Random(f"{family}/{sorted(p.items())}")
    out = [str(count)]
    for _ in range(count):
        scenario = FAMILIES[family][0](p, rng)
        t, agents, targets = mirror(scenario) if p["mirror"] else scenario
        out += [str(t), str(len(agents)), *(" ".join(map(str, a)) for a in agents),
                str(len(targets)), *(" ".join(map(str, k)) for k in targets)]
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# ---- measuring --------------------------------------------------------------


def work_ratio(path):
    res = subprocess.run([os.path.join(run.BUILD, "bench", "reachmatch_work")],
                         stdin=open(path, "rb"), stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, check=True)
    words = res.stderr.split()
    work, floor = int(words[words.index("work") + 1]), int(words[words.index("floor") + 1])
    return work / max(floor, 1)


def time_ratio(path, runs):
    prog = run.programs()
    med, _ = run.side_by_side({k: prog[k] for k in ("reachmatch", "floor")}, path, runs,
                              capture=False)
    return med["reachmatch"] / med["floor"]


def cost(family, p, measure):
    path = os.path.join(SCRATCH, "point.txt")
    if measure == "work":
        write_batch(family, p, 1, path)
        return work_ratio(path)
    write_batch(family, p, 3, path)
    return time_ratio(path, 3)


def label(p):
    return " ".join(f"{k}={v}" for k, v in sorted(p.items()))


def climb(args):
    """Hill-climbing from random points: a neighbour replaces the point when it
    costs more; after `patience` neighbours that do not, a new random point."""
    rng = random.Random(args.seed)
    seen, end = {}, time.monotonic() + args.seconds
    def evaluate(family, p):
        key = (family, label(p))
        if key not in seen:
            seen[key] = cost(family, p, args.measure)
        return seen[key]
    while time.monotonic() < end:
        family, p = random_point(rng)
        best, stale = evaluate(family, p), 0
        while stale < args.patience and time.monotonic() < end:
            q = mutate(family, p, rng)
            c = evaluate(family, q)
            if c > best:
                p, best, stale = q, c, 0
            else:
                stale += 1
    return seen


def confirm(found, count):
    """Times the worst `count` findings against the floor probe on batches of
    5 scenarios, median of 5 runs: (family, params, work ratio, time ratio),
    the counter's figure and the clock's side by side."""
    rows = []
    for (family, text), _ in found[:count]:
        path = os.path.join(SCRATCH, "confirm.txt")
        write_batch(family, parse(text), 5, path)
        rows.append((family, text, work_ratio(path), time_ratio(path, 5)))
    return rows


def parse(text):
    def value(v):
        for kind in (int, float):
            try:
                return kind(v)
            except ValueError:
                pass
        return v == "True"
    return {k: value(v) for k, v in (item.split("=") for item in text.split())}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seconds", type=float, default=120, help="budget of the search (default 120)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--measure", choices=["work", "time"], default="work")
    ap.add_argument("--patience", type=int, default=12,
                    help="neighbours tried without gain before a new start (default 12)")
    ap.add_argument("--confirm", type=int, default=0, metavar="K",
                    help="time the K worst findings against the floor probe")
    ap.add_argument("--top", type=int, default=8, help="findings printed (default 8)")
    args = ap.parse_args()
    os.makedirs(SCRATCH, exist_ok=True)
    run.build(("reachmatch", "floor", "reachmatch_work"))
    try:
        seen = climb(args)
        found = sorted(seen.items(), key=lambda item: -item[1])
        with open(os.path.join(run.OUT, "search.csv"), "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["family", "parameters", f"{args.measure}_ratio"])
            w.writerows([family, text, f"{c:.4f}"] for (family, text), c in found)
        print(f"search.py: {len(found)} points in {args.seconds:g} s, seed {args.seed}, "
              f"{args.measure} over the floor; the worst:")
        for (family, text), c in found[:args.top]:
            print(f"{c:8.2f}  {family}  {text}")
        for family, text, work, ratio in confirm(found, args.confirm):
            print(f"confirmed: {family} {text}: work {work:.2f}, time {ratio:.2f} x floor")
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)


if __name__ == "__main__":
    main()
