#!/usr/bin/env python3
"""Benchmark: reachmatch against the floor probe, the read-and-write probe
and the scipy peer on every workload kind; prints a table and writes
bench/out/results.csv, bench/out/table.md and the scaling chart
bench/out/scaling.png (bench/results/ only with --update-results).

    python3 bench/run.py [--quick] [--only KIND...] [--runs N] [--update-results]
    python3 bench/run.py --parallel [--runs N] [--update-results]

--parallel makes only the speed-up table of reachmatch-parallel against
reachmatch (bench/out/parallel.md, .csv and .png), on 1000 largest random
scenarios and on the tiny batch; it needs GNU parallel.

Builds its own release tree, build/bench, with -DREACHMATCH_BENCH=ON. Needs
Debian's python3-numpy, python3-scipy and python3-matplotlib, and GNU time.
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
         "misleading_sample", "band", "empty", "tiny_padded"]
CHART_KINDS = ["random", "sparse", "dense", "clusters", "boundary", "complete", "surplus",
               "nested", "chain", "wide", "equal_rows"]
SIZES = [100, 200, 400, 800, 1600, 3009]
PEER_BUDGET = 60.0  # seconds; the scipy peer is left out where it takes longer
# Rough seconds of one round of the three programs on a kind, and of the peer.
ROUND_S = {"empty": 0.6, "tiny_padded": 0.6, "tiny": 0.5, "band": 3.0}
PEER_S = {"band": PEER_BUDGET, "empty": 8, "tiny": 25, "tiny_padded": 30}
MODULES = {"numpy": "python3-numpy", "scipy": "python3-scipy", "matplotlib": "python3-matplotlib"}
SYSTEM_PYTHON = "/usr/bin/python3"
GNU_TIME = "/usr/bin/time"


def missing_modules(python):
    """Debian packages of the modules that `python` cannot import."""
    if python == sys.executable:
        return [pkg for mod, pkg in MODULES.items() if importlib.util.find_spec(mod) is None]
    probe = "import importlib.util as u, sys; print(' '.join(m for m in sys.argv[1:] if u.find_spec(m) is None))"
    res = subprocess.run([python, "-c", probe, *MODULES], capture_output=True, text=True)
    return [MODULES[mod] for mod in res.stdout.split()] if res.returncode == 0 else list(MODULES.values())


def gnu_time_present():
    if not os.access(GNU_TIME, os.X_OK):
        return False
    res = subprocess.run([GNU_TIME, "--version"], capture_output=True, text=True)
    return "GNU" in res.stdout + res.stderr


def check_packages():
    """Runs on with the Debian packages it needs, or says which are missing.
    Debian's modules install for the system Python: run under it when the
    Python that started this one lacks them."""
    missing = missing_modules(sys.executable)
    if missing and os.access(SYSTEM_PYTHON, os.X_OK) \
            and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
        missing = missing_modules(SYSTEM_PYTHON)
        if not missing:
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__), *sys.argv[1:]])
    if not gnu_time_present():
        missing.append("time")
    if missing:
        sys.exit(f"run.py: missing Debian packages: {' '.join(missing)} "
                 f"(apt-get install -y {' '.join(missing)})")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DREACHMATCH_BENCH=ON", "-DBUILD_TESTING=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count() or 2), "--target",
                    "reachmatch", "floor", "rw_probe"], check=True, stdout=subprocess.DEVNULL)


def programs():
    return {
        "reachmatch": [os.path.join(BUILD, "reachmatch")],
        "floor": [os.path.join(BUILD, "bench", "floor")],
        "rw_probe": [os.path.join(BUILD, "bench", "rw_probe")],
        "scipy": [sys.executable, os.path.join(HERE, "scipy_peer.py")],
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


def measure(kind, prog, runs, with_peer):
    path = workload(kind)
    med, outs = side_by_side({k: prog[k] for k in ("reachmatch", "floor", "rw_probe")}, path, runs)
    peer = run(prog["scipy"], path, timeout=PEER_BUDGET) if with_peer else None
    if peer is not None and peer[1] != outs["reachmatch"]:
        sys.exit(f"run.py: reachmatch and the scipy peer disagree on {kind}")
    return {
        "workload": kind,
        "reachmatch_s": med["reachmatch"],
        "floor_s": med["floor"],
        "ratio_floor": med["reachmatch"] / med["floor"],
        "rw_probe_s": med["rw_probe"],
        "ratio_rw_probe": med["reachmatch"] / med["rw_probe"],
        "scipy_s": peer[0] if peer else None,
        "peak_mib": peak_mib(prog["reachmatch"], path),
    }


COLUMNS = [("workload", "workload", "{}"), ("reachmatch_s", "reachmatch s", "{:.4f}"),
           ("floor_s", "floor s", "{:.4f}"), ("ratio_floor", "÷ floor", "{:.2f}"),
           ("rw_probe_s", "rw_probe s", "{:.4f}"), ("ratio_rw_probe", "÷ rw_probe", "{:.2f}"),
           ("scipy_s", "scipy s", "{:.2f}"), ("peak_mib", "peak MiB", "{:.1f}")]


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


def estimate(kinds, runs, with_peer, with_chart):
    """Rough seconds of the whole run, workloads already generated or not."""
    seconds = sum(ROUND_S.get(k, 0.4) * runs + (PEER_S.get(k, 5) if with_peer else 0)
                  for k in kinds)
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
                    help="one run of each program, no scipy peer, no chart")
    ap.add_argument("--only", nargs="+", choices=KINDS, metavar="KIND",
                    help="these workload kinds only: " + " ".join(KINDS))
    ap.add_argument("--runs", type=int, help="runs of each program a workload (default 5)")
    ap.add_argument("--update-results", action="store_true",
                    help="copy the results into the committed bench/results/")
    ap.add_argument("--parallel", action="store_true",
                    help="only the speed-up table of reachmatch-parallel against reachmatch")
    args = ap.parse_args()
    check_packages()
    runs = args.runs or (1 if args.quick else 5)
    if args.parallel:
        os.makedirs(OUT, exist_ok=True)
        build()
        speedup(args.runs or (1 if args.quick else 3), args.update_results)
        return
    kinds = args.only or KINDS
    with_peer = with_chart = not args.quick
    chart_kinds = [k for k in CHART_KINDS if k in kinds]
    minutes = estimate(kinds, runs, with_peer, with_chart and bool(chart_kinds)) / 60
    print(f"run.py: {len(kinds)} workloads, {runs} runs each; about "
          f"{max(1, round(minutes))} minute{'s' if round(minutes) > 1 else ''}", flush=True)
    os.makedirs(OUT, exist_ok=True)
    build()
    prog = programs()

    rows = []
    for kind in kinds:
        rows.append(measure(kind, prog, runs, with_peer))
        print_row(rows[-1], first=len(rows) == 1)
    write_results(OUT, rows)
    print(f"\nmachine: {machine()}")
    if with_chart and chart_kinds:
        chart(prog, chart_kinds, runs)
    if args.update_results:
        update_results(rows, chart_made=with_chart and bool(chart_kinds))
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
