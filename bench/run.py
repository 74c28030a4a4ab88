#!/usr/bin/env python3
"""Benchmark: reachmatch against the floor probe, the plain reference method
and the scipy peer on every workload kind; prints a table, writes
bench/results/results.csv and draws bench/results/scaling.png.

    python3 bench/run.py [--runs 5] [--quick]

Builds the release preset first. Needs GNU time and Debian's python3-numpy,
python3-scipy and python3-matplotlib.
"""
import argparse
import csv
import os
import platform
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.join(ROOT, "build", "release")
WORK = os.path.join(HERE, "out")
RESULTS = os.path.join(HERE, "results")
KINDS = ["random", "sparse", "dense", "clusters", "boundary", "complete", "surplus",
         "nested", "chain", "wide", "tiny"]
SIZES = [100, 200, 400, 800, 1600, 3009]
REFERENCE_BUDGET = 60.0  # seconds; the reference is skipped where it takes longer


def programs():
    return {
        "reachmatch": [os.path.join(BUILD, "reachmatch")],
        "floor": [os.path.join(BUILD, "bench", "floor")],
        "reference": [os.path.join(BUILD, "bench", "reference_cli")],
        "scipy": [sys.executable, os.path.join(HERE, "scipy_peer.py")],
    }


def workload(kind, size=3009, count=None):
    name = f"{kind}-{size}" + (f"x{count}" if count else "")
    path = os.path.join(WORK, name + ".txt")
    if not os.path.exists(path):
        cmd = [sys.executable, os.path.join(HERE, "gen.py"), kind, "--size", str(size)]
        if count:
            cmd += ["--count", str(count)]
        with open(path + ".part", "wb") as out:
            subprocess.run(cmd, stdout=out, check=True)
        os.replace(path + ".part", path)
    return path


def run(cmd, path, timeout=None):
    """One run: (wall seconds, peak resident KiB, standard output), or None on timeout."""
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdin=stdin, stdout=subprocess.PIPE)
        try:
            out, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            return None
        wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise SystemExit(f"{cmd[0]} failed on {path} with status {proc.returncode}")
    return wall, out


def peak_kib(cmd, path):
    """Peak resident memory of one run, as GNU time reports it. (The kernel's
    count for a child of this process would include the copy of Python that
    it starts as; GNU time's own copy is far smaller.)"""
    with open(path, "rb") as stdin:
        res = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, stdin=stdin,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(res.stderr.split()[-1])


def side_by_side(cmds, path, runs):
    """Medians of `runs` runs of each command, alternating them."""
    times = {name: [] for name in cmds}
    outputs = {}
    for _ in range(runs):
        for name, cmd in cmds.items():
            wall, out = run(cmd, path)
            times[name].append(wall)
            outputs[name] = out
    return {name: statistics.median(v) for name, v in times.items()}, outputs


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--quick", action="store_true", help="skip the scaling chart")
    args = ap.parse_args()
    if not os.path.exists("/usr/bin/time"):
        raise SystemExit("needs GNU time: apt-get install -y time")
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    os.makedirs(WORK, exist_ok=True)
    os.makedirs(RESULTS, exist_ok=True)
    prog = programs()

    rows = []
    for kind in KINDS:
        path = workload(kind)
        med, outs = side_by_side({k: prog[k] for k in ("reachmatch", "floor")}, path, args.runs)
        ref = run(prog["reference"], path, timeout=REFERENCE_BUDGET)
        if ref is not None and ref[1] != outs["reachmatch"]:
            raise SystemExit(f"reachmatch and the reference disagree on {kind}")
        peer = run(prog["scipy"], path)
        if peer[1] != outs["reachmatch"]:
            raise SystemExit(f"reachmatch and the scipy peer disagree on {kind}")
        row = {
            "workload": kind,
            "reachmatch_s": med["reachmatch"],
            "floor_s": med["floor"],
            "ratio_floor": med["reachmatch"] / med["floor"],
            "reference_s": ref[0] if ref else None,
            "speedup_reference": ref[0] / med["reachmatch"] if ref else None,
            "scipy_s": peer[0],
            "speedup_scipy": peer[0] / med["reachmatch"],
            "peak_mib": peak_kib(prog["reachmatch"], path) / 1024,
        }
        rows.append(row)
        print_row(row, first=len(rows) == 1)

    with open(os.path.join(RESULTS, "results.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0]))
        w.writeheader()
        w.writerows(rows)
    print(f"\nmachine: {platform.machine()}, {os.cpu_count()} cores, {cpu_name()}")
    with open(os.path.join(RESULTS, "machine.txt"), "w") as f:
        f.write(f"{platform.machine()}, {os.cpu_count()} cores, {cpu_name()}\n")
    if not args.quick:
        chart(prog, args.runs)


def fmt(v, layout):
    return "—".rjust(int(layout.split(".")[0])) if v is None else format(v, layout)


def print_row(r, first):
    if first:
        print(f"{'workload':10} {'reachmatch s':>12} {'floor s':>8} {'÷floor':>7} "
              f"{'reference s':>11} {'×faster':>8} {'scipy s':>8} {'×faster':>8} {'peak MiB':>8}")
    print(f"{r['workload']:10} {r['reachmatch_s']:12.4f} {r['floor_s']:8.4f} {r['ratio_floor']:7.2f} "
          f"{fmt(r['reference_s'], '11.3f')} {fmt(r['speedup_reference'], '8.1f')} "
          f"{r['scipy_s']:8.3f} {r['speedup_scipy']:8.1f} {r['peak_mib']:8.2f}", flush=True)


def cpu_name():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


def chart(prog, runs):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(9, 6))
    cmap = plt.get_cmap("tab10")
    with open(os.path.join(RESULTS, "scaling.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["workload", "size", "reachmatch_s_per_scenario", "floor_s_per_scenario"])
        for i, kind in enumerate(k for k in KINDS if k != "tiny"):
            ours, floor = [], []
            for size in SIZES:
                path = workload(kind, size)
                med, _ = side_by_side({k: prog[k] for k in ("reachmatch", "floor")}, path, runs)
                ours.append(med["reachmatch"] / 20)
                floor.append(med["floor"] / 20)
                w.writerow([kind, size, ours[-1], floor[-1]])
            ax.plot(SIZES, ours, "-o", color=cmap(i), label=f"{kind}", markersize=3)
            ax.plot(SIZES, floor, ":", color=cmap(i), linewidth=1)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("agents per scenario (targets alike; half for surplus)")
    ax.set_ylabel("seconds per scenario (whole process, 20 scenarios)")
    ax.set_title("reachmatch (solid) and the floor probe (dotted)")
    ax.legend(fontsize=8, ncol=2)
    ax.grid(True, which="both", alpha=0.3)
    fig.tight_layout()
    fig.savefig(os.path.join(RESULTS, "scaling.png"), dpi=110)
    print(f"chart: {os.path.relpath(os.path.join(RESULTS, 'scaling.png'), ROOT)}")


if __name__ == "__main__":
    main()
