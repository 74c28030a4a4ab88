#!/usr/bin/env python3
"""Benchmark: reachmatch against the floor probe, the read-and-write probe,
the scipy peer and the igraph peer on every workload kind; prints a table and
writes bench/out/results.csv, bench/out/table.md and the scaling chart
bench/out/scaling.png (bench/results/ only with --update-results).

    python3 bench/run.py [--quick] [--only KIND...] [--runs N] [--update-results]
    python3 bench/run.py --check-floor [--only KIND...]
    python3 bench/run.py --parallel [--runs N] [--update-results]

--parallel makes only the speed-up table of reachmatch-parallel against
reachmatch (bench/out/parallel.md, .csv and .png), on 1000 largest random
scenarios and on the tiny batch; it needs GNU parallel.

Builds its own release tree, build/bench, with -DREACHMATCH_BENCH=ON. Needs
GNU time; the scipy peer needs Debian's python3-numpy and python3-scipy, the
chart python3-matplotlib, the igraph peer libigraph-dev and pkg-config (left
out, with a note, where it is missing). --quick runs no peer and no chart and
needs only GNU time. --check-floor checks the floor probe's pair counts, with
its own kernels and with the plain ones, against the igraph peer's exact test.
"""
import argparse
import csv
import importlib.util
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.join(ROOT, "build", "bench")
OUT = os.path.join(HERE, "out")
RESULTS = os.path.join(HERE, "results")
KINDS = ["random", "sparse", "dense", "clusters", "boundary", "complete", "surplus", "nested",
         "chain", "wide", "tiny", "equal_rows", "equal_rows_bitset", "equal_rows_half",
         "misleading_sample", "band", "empty", "tiny_padded", "runs", "runs_half", "runs_bitset",
         "runs_mirror", "runs_half_mirror", "runs_bitset_mirror", "stair_surplus", "twins",
         "twins_blocks", "centred", "centred_bitset", "centred_two", "lattice", "pythagorean",
         "clusters_dense", "small", "twins_small", "lattice_near"]
CHART_KINDS = ["random", "sparse", "dense", "clusters", "boundary", "complete", "surplus",
               "nested", "chain", "wide", "equal_rows"]
SIZES = [100, 200, 400, 800, 1600, 3009]
PEER_BUDGET = 60.0  # seconds; a peer is left out where it takes longer
# Rough seconds of one round of the three programs on a kind, and of the peer.
ROUND_S = {"empty": 0.6, "tiny_padded": 0.6, "tiny": 0.5, "band": 3.0, "small": 1.5, "runs": 0.6}
PEER_S = {"band": 2 * PEER_BUDGET, "empty": 8, "tiny": 25, "tiny_padded": 30, "small": 60,
          "dense": 20, "complete": 30}
PEER_MODULES = {"numpy": "python3-numpy", "scipy": "python3-scipy"}
CHART_MODULES = {"matplotlib": "python3-matplotlib"}
SYSTEM_PYTHON = "/usr/bin/python3"
GNU_TIME = "/usr/bin/time"


def missing_modules(python, modules):
    """Debian packages of the `modules` that `python` cannot import."""
    if not modules:
        return []
    if python == sys.executable:
        return [pkg for mod, pkg in modules.items() if importlib.util.find_spec(mod) is None]
    probe = "import importlib.util as u, sys; print(' '.join(m for m in sys.argv[1:] if u.find_spec(m) is None))"
    res = subprocess.run([python, "-c", probe, *modules], capture_output=True, text=True)
    return [modules[mod] for mod in res.stdout.split()] if res.returncode == 0 else list(modules.values())


def gnu_time_present():
    if not os.access(GNU_TIME, os.X_OK):
        return False
    res = subprocess.run([GNU_TIME, "--version"], capture_output=True, text=True)
    return "GNU" in res.stdout + res.stderr


def check_packages(modules):
    """Runs on with the Debian packages it needs, or says which are missing:
    GNU time always, and the Python `modules` of the peer and the chart when
    they run. Debian's modules install for the system Python: run under it
    when the Python that started this one lacks them."""
    missing = missing_modules(sys.executable, modules)
    if missing and os.access(SYSTEM_PYTHON, os.X_OK) \
            and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
        missing = missing_modules(SYSTEM_PYTHON, modules)
        if not missing:
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__), *sys.argv[1:]])
    if not gnu_time_present():
        missing.append("time")
    if missing:
        sys.exit(f"run.py: missing Debian packages: {' '.join(missing)} "
                 f"(apt-get install -y {' '.join(missing)})")


def igraph_configured():
    """Whether the build tree found igraph, and so has the igraph peer."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            return any(line.startswith("IGRAPH_FOUND:INTERNAL=1") for line in f)
    except OSError:
        return False


def build(targets=("reachmatch", "floor", "rw_probe")):
    """Builds `targets`, and the igraph peer where igraph is found; whether
    it has the igraph peer."""
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DREACHMATCH_BENCH=ON", "-DBUILD_TESTING=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    with_igraph = igraph_configured()
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2), "--target",
                    *targets, *(["igraph_peer"] if with_igraph else [])],
                   check=True, stdout=subprocess.DEVNULL)
    return with_igraph


def programs():
    return {
        "reachmatch": [os.path.join(BUILD, "reachmatch")],
        "floor": [os.path.join(BUILD, "bench", "floor")],
        "rw_probe": [os.path.join(BUILD, "bench", "rw_probe")],
        "scipy": [sys.executable, os.path.join(HERE, "scipy_peer.py")],
        "igraph": [os.path.join(BUILD, "bench", "igraph_peer")],
    }


def workload(kind, size=3009):
    """Path of the workload file, generated on first use."""
    path = os.path.join(OUT, f"{kind}-{size}.txt")
    gen = os.path.join(HERE, "gen.py")
    if not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(gen):
        cmd = [sys.executable, gen, kind, "--size", str(size)]
        with open(path + ".partial", "wb") as out:
            subprocess.run(cmd, stdout=out, check=True)
        os.replace(path + ".partial", path)
    return path


def run(cmd, path, timeout=None):
    """One run: (wall seconds, standard output), or None past the timeout."""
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
        sys.exit(f"run.py: {cmd[-1]} failed on {path} with status {proc.returncode}")
    return wall, out


def peak_mib(cmd, path):
    """Peak resident memory of one run, as GNU time reports it (the kernel's
    figure for a child of this process would count the Python it starts as)."""
    with open(path, "rb") as stdin:
        res = subprocess.run([GNU_TIME, "-f", "%M"] + cmd, stdin=stdin, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, check=True)
    return int(res.stderr.split()[-1]) / 1024


def timed(cmd, path):
    """Wall seconds of one run with standard output thrown away, so that no
    reader of a pipe sets the pace: the program's own cost."""
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        code = subprocess.run(cmd, stdin=stdin, stdout=subprocess.DEVNULL).returncode
        wall = time.perf_counter() - start
    if code != 0:
        sys.exit(f"run.py: {cmd[-1]} failed on {path} with status {code}")
    return wall


def side_by_side(cmds, path, runs, capture=True):
    """Medians of `runs` timed runs of each command, taken in turn; and, with
    `capture`, the output of each, from one more run."""
    times = {name: [] for name in cmds}
    for _ in range(runs):
        for name, cmd in cmds.items():
            times[name].append(timed(cmd, path))
    outputs = {name: run(cmd, path)[1] for name, cmd in cmds.items()} if capture else {}
    return {name: statistics.median(v) for name, v in times.items()}, outputs


def peer_seconds(name, prog, path, expected):
    """Wall seconds of one run of peer `name`, None past the budget; its
    output must match reachmatch's."""
    got = run(prog[name], path, timeout=PEER_BUDGET)
    if got is not None and got[1] != expected:
        sys.exit(f"run.py: reachmatch and the {name} peer disagree on {path}")
    return got[0] if got else None


def measure(kind, prog, runs, peers):
    path = workload(kind)
    med, outs = side_by_side({k: prog[k] for k in ("reachmatch", "floor", "rw_probe")}, path, runs)
    peer = {name: peer_seconds(name, prog, path, outs["reachmatch"]) if name in peers else None
            for name in ("scipy", "igraph")}
    return {
        "workload": kind,
        "reachmatch_s": med["reachmatch"],
        "floor_s": med["floor"],
        "ratio_floor": med["reachmatch"] / med["floor"],
        "rw_probe_s": med["rw_probe"],
        "ratio_rw_probe": med["reachmatch"] / med["rw_probe"],
        "scipy_s": peer["scipy"],
        "igraph_s": peer["igraph"],
        "igraph_ratio": peer["igraph"] / med["reachmatch"] if peer["igraph"] else None,
        "peak_mib": peak_mib(prog["reachmatch"], path),
    }


def check_floor(kinds):
    """The floor probe's pair counts, with its own kernels and with the plain
    ones, against the igraph peer's exact test; exits on the first mismatch."""
    if not build(("floor",)):
        sys.exit("run.py: --check-floor needs the igraph peer (apt-get install -y libigraph-dev pkg-config)")
    prog = programs()
    for kind in kinds:
        path = workload(kind)
        expected = run(prog["igraph"] + ["--pairs"], path)[1]
        for variant in ([], ["--plain"]):
            if run(prog["floor"] + variant, path)[1] != expected:
                sys.exit(f"run.py: the floor probe{''.join(' ' + v for v in variant)} "
                         f"miscounts the pairs of {kind}")
        print(f"{kind}: floor pair counts exact", flush=True)


COLUMNS = [("workload", "workload", "{}"), ("reachmatch_s", "reachmatch s", "{:.4f}"),
           ("floor_s", "floor s", "{:.4f}"), ("ratio_floor", "÷ floor", "{:.2f}"),
           ("rw_probe_s", "rw_probe s", "{:.4f}"), ("ratio_rw_probe", "÷ rw_probe", "{:.2f}"),
           ("scipy_s", "scipy s", "{:.2f}"), ("igraph_s", "igraph s", "{:.2f}"),
           ("igraph_ratio", "igraph ÷", "{:.0f}"), ("peak_mib", "peak MiB", "{:.1f}")]


def cell(row, key, layout):
    return "—" if row[key] is None else layout.format(row[key])


def print_row(row, first):
    widths = [max(len(k) for k in KINDS)] + [max(len(title), 10) for _, title, _ in COLUMNS[1:]]
    if first:
        print("  ".join(title.rjust(w) for (_, title, _), w in zip(COLUMNS, widths)))
    print("  ".join(cell(row, key, layout).rjust(w)
                    for (key, _, layout), w in zip(COLUMNS, widths)), flush=True)


def markdown(rows):
    lines = ["| " + " | ".join(title for _, title, _ in COLUMNS) + " |",
             "|---" + "|---:" * (len(COLUMNS) - 1) + "|"]
    lines += ["| " + " | ".join(cell(r, key, layout) for key, _, layout in COLUMNS) + " |"
              for r in rows]
    return "\n".join(lines) + "\n"


def machine():
    name = platform.processor() or "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            name = next(line.split(":", 1)[1].strip() for line in f if line.startswith("model name"))
    except (OSError, StopIteration):
        pass
    return f"{platform.machine()}, {os.cpu_count()} cores, {name}"


def chart(prog, kinds, runs):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(9, 6))
    cmap = plt.get_cmap("tab20")
    with open(os.path.join(OUT, "scaling.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["workload", "size", "reachmatch_s_per_scenario", "floor_s_per_scenario"])
        for i, kind in enumerate(kinds):
            ours, floor = [], []
            for size in SIZES:
                med, _ = side_by_side({k: prog[k] for k in ("reachmatch", "floor")},
                                      workload(kind, size), runs, capture=False)
                ours.append(med["reachmatch"] / 20)
                floor.append(med["floor"] / 20)
                w.writerow([kind, size, ours[-1], floor[-1]])
            ax.plot(SIZES, ours, "-o", color=cmap(i), label=kind, markersize=3)
            ax.plot(SIZES, floor, ":", color=cmap(i), linewidth=1)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("agents per scenario (targets alike; half for surplus)")
    ax.set_ylabel("seconds per scenario (whole process, 20 scenarios)")
    ax.set_title("reachmatch (solid) and the floor probe (dotted)")
    ax.legend(fontsize=8, ncol=2)
    ax.grid(True, which="both", alpha=0.3)
    fig.tight_layout()
    fig.savefig(os.path.join(OUT, "scaling.png"), dpi=110)


def estimate(kinds, runs, peers, with_chart):
    """Rough seconds of the whole run, workloads already generated or not."""
    seconds = sum(ROUND_S.get(k, 0.4) * runs + len(peers) * PEER_S.get(k, 5) for k in kinds)
    seconds += sum(3 for k in kinds if not os.path.exists(os.path.join(OUT, f"{k}-3009.txt")))
    if with_chart:
        seconds += len(kinds) * len(SIZES) * runs * 0.15
    return seconds


# ---- reachmatch-parallel against reachmatch --------------------------------

PARALLEL_WORKLOADS = [("random, 1000 largest", "random", 1000), ("tiny", "tiny", None)]


def parallel_workload(kind, count):
    """Path of a workload of `count` scenarios (the kind's default without)."""
    if count is None:
        return workload(kind)
    path = os.path.join(OUT, f"{kind}-{count}x3009.txt")
    if not os.path.exists(path):
        with open(path + ".partial", "wb") as out:
            subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), kind, "--count",
                            str(count)], stdout=out, check=True)
        os.replace(path + ".partial", path)
    return path


def speedup(runs, update):
    """The speed-up table of reachmatch-parallel at -j 1, 2, 4, 8 and the cores
    available, against reachmatch, and its chart; outputs must be identical."""
    if not shutil.which("parallel"):
        sys.exit("run.py: --parallel needs GNU parallel (Debian: parallel)")
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2), "--target",
                    "companion"], check=True, stdout=subprocess.DEVNULL)
    cores = len(os.sched_getaffinity(0))
    jobs = sorted({1, 2, 4, 8, cores})
    reachmatch = [os.path.join(BUILD, "reachmatch")]
    companion = [os.path.join(BUILD, "reachmatch-parallel")]
    rows = []
    for name, kind, count in PARALLEL_WORKLOADS:
        path = parallel_workload(kind, count)
        cmds = {"reachmatch": reachmatch}
        cmds.update({f"-j {j}": companion + ["-j", str(j)] for j in jobs})
        med, outputs = side_by_side(cmds, path, runs)
        for label, out in outputs.items():
            if out != outputs["reachmatch"]:
                sys.exit(f"run.py: reachmatch-parallel {label} differs from reachmatch on {name}")
        for j in jobs:
            rows.append({"workload": name, "jobs": j, "reachmatch_s": med["reachmatch"],
                         "parallel_s": med[f"-j {j}"],
                         "speedup": med["reachmatch"] / med[f"-j {j}"]})
            print(f"{name:22} -j {j:<3} {med[f'-j {j}']:8.4f} s   reachmatch "
                  f"{med['reachmatch']:8.4f} s   speed-up {rows[-1]['speedup']:5.2f}", flush=True)
    write_speedup(OUT, rows)
    speedup_chart(rows, jobs)
    if update:
        os.makedirs(RESULTS, exist_ok=True)
        for name in ("parallel.csv", "parallel.md", "parallel.png"):
            shutil.copy(os.path.join(OUT, name), os.path.join(RESULTS, name))
    print(f"results: {os.path.relpath(RESULTS if update else OUT, ROOT)}/parallel.*")


def write_speedup(folder, rows):
    with open(os.path.join(folder, "parallel.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=list(rows[0]))
        w.writeheader()
        w.writerows(rows)
    with open(os.path.join(folder, "parallel.md"), "w") as f:
        f.write(f"Whole-process seconds, medians, on {machine()}:\n\n")
        f.write("| workload | jobs | reachmatch s | reachmatch-parallel s | speed-up |\n")
        f.write("|---|---:|---:|---:|---:|\n")
        for r in rows:
            f.write(f"| {r['workload']} | {r['jobs']} | {r['reachmatch_s']:.4f} | "
                    f"{r['parallel_s']:.4f} | {r['speedup']:.2f} |\n")


def speedup_chart(rows, jobs):
    try:
        import matplotlib
    except ImportError:
        return
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(7, 5))
    ax.plot(jobs, jobs, ":", color="grey", label="linear")
    for name, _, _ in PARALLEL_WORKLOADS:
        mine = [r for r in rows if r["workload"] == name]
        ax.plot([r["jobs"] for r in mine], [r["speedup"] for r in mine], "-o", label=name)
    ax.set_xlabel("jobs (-j)")
    ax.set_ylabel("speed-up over reachmatch (whole process)")
    ax.set_title("reachmatch-parallel against reachmatch")
    ax.legend()
    ax.grid(True, alpha=0.3)
    fig.tight_layout()
    fig.savefig(os.path.join(OUT, "parallel.png"), dpi=110)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--quick", action="store_true",
                    help="one run of each program, no peer, no chart")
    ap.add_argument("--only", nargs="+", choices=KINDS, metavar="KIND",
                    help="these workload kinds only: " + " ".join(KINDS))
    ap.add_argument("--runs", type=int, help="runs of each program a workload (default 5)")
    ap.add_argument("--update-results", action="store_true",
                    help="copy the results into the committed bench/results/")
    ap.add_argument("--check-floor", action="store_true",
                    help="check the floor probe's pair counts against the igraph peer, and stop")
    ap.add_argument("--parallel", action="store_true",
                    help="only the speed-up table of reachmatch-parallel against reachmatch")
    args = ap.parse_args()
    if args.parallel:
        check_packages({})
        os.makedirs(OUT, exist_ok=True)
        build()
        speedup(args.runs or (1 if args.quick else 3), args.update_results)
        return
    kinds = args.only or KINDS
    os.makedirs(OUT, exist_ok=True)
    if args.check_floor:
        check_floor(kinds)
        return
    runs = args.runs or (1 if args.quick else 5)
    with_peer = with_chart = not args.quick
    chart_kinds = [k for k in CHART_KINDS if k in kinds] if with_chart else []
    check_packages({**(PEER_MODULES if with_peer else {}), **(CHART_MODULES if chart_kinds else {})})
    with_igraph = build()
    peers = ["scipy", "igraph"] if with_peer and with_igraph else ["scipy"] if with_peer else []
    if with_peer and not with_igraph:
        print("run.py: no igraph peer (apt-get install -y libigraph-dev pkg-config)", flush=True)
    minutes = estimate(kinds, runs, peers, bool(chart_kinds)) / 60
    print(f"run.py: {len(kinds)} workloads, {runs} runs each; about "
          f"{max(1, round(minutes))} minute{'s' if round(minutes) > 1 else ''}", flush=True)
    prog = programs()

    rows = []
    for kind in kinds:
        rows.append(measure(kind, prog, runs, peers))
        print_row(rows[-1], first=len(rows) == 1)
    write_results(OUT, rows)
    print(f"\nmachine: {machine()}")
    if chart_kinds:
        chart(prog, chart_kinds, runs)
    if args.update_results:
        update_results(rows, chart_made=bool(chart_kinds))
    else:
        print(f"results: {os.path.relpath(OUT, ROOT)}/ (bench/results/ with --update-results)")


def write_results(folder, rows):
    with open(os.path.join(folder, "results.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=[key for key, _, _ in COLUMNS])
        w.writeheader()
        w.writerows(rows)
    with open(os.path.join(folder, "table.md"), "w") as f:
        f.write(markdown(rows))
    with open(os.path.join(folder, "machine.txt"), "w") as f:
        f.write(machine() + "\n")


def update_results(rows, chart_made):
    """The committed results: the rows measured now replace those of the same
    workloads, the others stay; the chart only when one was drawn."""
    os.makedirs(RESULTS, exist_ok=True)
    kept = {}
    try:
        with open(os.path.join(RESULTS, "results.csv"), newline="") as f:
            for r in csv.DictReader(f):
                if set(r) == {key for key, _, _ in COLUMNS}:
                    kept[r["workload"]] = {k: (v if k == "workload" else float(v) if v else None)
                                           for k, v in r.items()}
    except OSError:
        pass
    kept.update({r["workload"]: r for r in rows})
    write_results(RESULTS, [kept[k] for k in KINDS if k in kept])
    if chart_made:
        for name in ("scaling.csv", "scaling.png"):
            shutil.copy(os.path.join(OUT, name), os.path.join(RESULTS, name))
    print(f"results: {os.path.relpath(RESULTS, ROOT)}/")

if __name__ == "__main__":
    main()
