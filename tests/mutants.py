#!/usr/bin/env python3
"""Plants one fault at a time in a copy of the solver and checks that the
solver tests, or else the stress driver, fail on each: every kernel, margin,
guard, certificate check and search rule must be one that some test depends
on. Exits 1 if a fault goes unnoticed.

    python3 tests/mutants.py [--only NAME ...]
"""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent

# name, file, text, planted fault[, "harmless" when every test must still pass]
MUTANTS = [
    ("plain kernel drops the boundary", "src/build.cpp",
     "fy[i] - qy) <= below)", "fy[i] - qy) < below)"),
    ("sse2 kernel drops the boundary", "src/build.cpp",
     "_mm_cmple_pd(d, bound)", "_mm_cmplt_pd(d, bound)"),
    ("avx2 kernel drops the boundary", "src/build.cpp",
     "_CMP_LE_OQ", "_CMP_LT_OQ"),
    ("exact test drops the boundary", "src/build.cpp",
     "magnitude(dy)) <= r2;", "magnitude(dy)) < r2;"),
    ("no margin below the squared reach", "src/build.cpp",
     "lo[j] = r2 * (1 - 0x1p-48);", "lo[j] = r2;"),
    ("no margin above the squared reach", "src/build.cpp",
     "hi[j] = r2 * (1 + 0x1p-48);", "hi[j] = r2;"),
    ("doubles trusted past 2^26", "src/build.cpp",
     "< (int64_t(1) << 26);", "< (int64_t(1) << 27);"),
    ("outer radius without its margin", "src/build.cpp",
     "std::sqrt(hi[j]) * (1 + 0x1p-20) + 2}", "std::sqrt(hi[j]) * 0.999}"),
    ("chord without its margin", "src/build.cpp",
     "0.0)) + p.outer * 0x1p-20 + 2;", "0.0)) * 0.999;"),
    # The exact test of an inner run is what makes the double estimate safe:
    # an estimate two cells too wide is harmless with it and wrong without.
    ("inner run estimated too wide, confirmed", "src/build.cpp",
     "index_at(p.qx - in, per_w, gw) + 1),", "index_at(p.qx - in, per_w, gw) - 1),", "harmless"),
    ("inner run estimated too wide, unconfirmed", "src/build.cpp",
     "index_at(p.qx - in, per_w, gw) + 1),\n                std::min(touched.last, index_at(p.qx + in, per_w, gw) - 1)};\n  if (inside.first > inside.last) return none;\n  bool sure",
     "index_at(p.qx - in, per_w, gw) - 1),\n                std::min(touched.last, index_at(p.qx + in, per_w, gw) - 1)};\n  if (inside.first > inside.last) return none;\n  return inside;\n  bool sure"),
    ("cell index unclamped", "src/build.cpp",
     "return int32_t(std::clamp(std::floor(v * per_size), -1.0, double(count)));",
     "return int32_t(std::floor(v * per_size));"),
    ("certificate trusts the rows", "src/certify.cpp",
     "if (has(cover, i) != reach_by_halves(j, order[i])) return false;", ";"),
    ("certificate trusts the seating", "src/certify.cpp",
     "if (!seating_holds()) return Proof::kSeatingWrong;", ""),
    ("certificate trusts the count is largest", "src/certify.cpp",
     "if (!no_way_to_grow()) return Proof::kNotLargest;", ""),
    ("second exact test loses a carry", "src/certify.cpp",
     "p.high + q.high + (low < p.low)", "p.high + q.high"),
    ("second exact test compares low halves loosely", "src/certify.cpp",
     "p.low <= q.low", "p.low < q.low"),
    ("a search cut short settles its agent", "src/assign.cpp",
     "bool settled = !seated && !blocked;", "bool settled = !seated;"),
    ("a taken free target stays free in a phase", "src/assign.cpp",
     "    if (to[k] == 0)\n      drop(vacant, k);\n    else if (level == last_layer",
     "    if (to[k] == 0)\n      ;\n    else if (level == last_layer"),
    ("a detour's free target stays free", "src/assign.cpp",
     "drop(unreached, k), drop(vacant, k);", "drop(unreached, k);"),
    ("layers left behind", "src/assign.cpp",
     "      --passes;\n    }\n  }\n  clear_layers();", "      --passes;\n    }\n  }"),
    ("one-word searches keep stale tries", "src/assign.cpp",
     "++res, word_tried = 0;", "++res;"),
    ("one-word seating stops a seat early", "src/assign.cpp",
     "j <= n && res < m;", "j <= n && res + 1 < m;"),
]


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)


def failing_tests(output):
    return [line.split()[3] for line in output.splitlines()
            if line.startswith("[  FAILED  ]") and len(line.split()) > 3 and "tests," not in line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", nargs="*", help="names (substrings) of the faults to plant")
    args = parser.parse_args()
    chosen = [m for m in MUTANTS if not args.only or any(o in m[0] for o in args.only)]
    with tempfile.TemporaryDirectory() as work:
        tree = pathlib.Path(work) / "tree"
        shutil.copytree(ROOT, tree, ignore=shutil.ignore_patterns("build", ".git", "out"))
        build = tree / "build"
        configure = run(["cmake", "-S", ".", "-B", "build", "-DCMAKE_BUILD_TYPE=Release"], tree)
        if configure.returncode != 0:
            sys.exit(configure.stdout)
        unnoticed = []
        for name, path, text, fault, *expect in chosen:
            harmless = expect == ["harmless"]
            source = tree / path
            original = source.read_text()
            if original.count(text) != 1:
                sys.exit(f"{name}: the text to change is not found once in {path}")
            source.write_text(original.replace(text, fault))
            made = run(["cmake", "--build", "build", "--target", "solver_tests", "stress", "-j4"],
                       tree)
            if made.returncode != 0:
                print(f"caught at build: {name}")
                source.write_text(original)
                continue
            tests = run([str(build / "tests" / "solver_tests"), "--gtest_brief=1"], tree)
            failed = failing_tests(tests.stdout)
            if harmless:
                stress = run([str(build / "tests" / "stress"), "--scenarios", "20000"], tree)
                if tests.returncode or stress.returncode:
                    unnoticed.append(name)
                    print(f"NOT HARMLESS: {name}")
                else:
                    print(f"harmless, as it must be: {name}")
            elif tests.returncode != 0:
                shown = ", ".join(failed[:3]) + (" ..." if len(failed) > 3 else "")
                print(f"caught: {name}: {len(failed)} failing, {shown or 'crashed'}")
            elif run([str(build / "tests" / "stress"), "--scenarios", "20000"], tree).returncode:
                print(f"caught by the stress driver alone: {name}")
            else:
                unnoticed.append(name)
                print(f"UNNOTICED: {name}")
            source.write_text(original)
        if unnoticed:
            sys.exit(f"{len(unnoticed)} planted changes did not behave as expected")
        print(f"all {len(chosen)} planted changes behaved as expected")


if __name__ == "__main__":
    main()
