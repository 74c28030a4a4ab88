#!/usr/bin/env python3
"""Plants one fault at a time in a copy of the program and checks that the
solver tests, or else the stress driver, fail on each (the end-to-end and
reader tests, for a fault of the reader): every kernel, margin, guard,
certificate check, search rule and fast path of the reader must be one that
some test depends on. Exits 1 if a fault goes unnoticed.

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
     "g.below = r2 * (1 - 0x1p-48);", "g.below = r2;"),
    ("no margin above the squared reach", "src/build.cpp",
     "g.above = r2 * (1 + 0x1p-48);", "g.above = r2;"),
    ("doubles trusted past 2^26", "src/build.cpp",
     "kNarrow = (int64_t(1) << 26) - 1;", "kNarrow = (int64_t(1) << 27) - 1;"),
    ("narrow window open on one side", "src/build.cpp",
     "return {bx1 - kNarrow, bx0 + kNarrow,", "return {bx0 - kNarrow, bx0 + kNarrow,"),
    ("narrow squared reach wraps", "src/build.cpp",
     "r < (uint64_t(1) << 27) ? std::min(r * r, kExact) : kExact;", "std::min(r * r, kExact);"),
    ("fixed span not cut to the targets", "src/build.cpp",
     "const uint64_t keep = low_bits(~uint64_t(0), m);", "const uint64_t keep = ~uint64_t(0);"),
    ("one-word row keeps a larger scenario's words", "src/build.cpp",
     "  if (used1[j] > 0) [[unlikely]]\n    clear_row(j);\n", ""),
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
     "q < waits && res < m;", "q < waits && res + 1 < m;"),
    ("one-word seating forgets who waits", "src/assign.cpp",
     "waits += (first == 0) & (word_row[j] != 0);", "waits += 0;"),
    ("one-word seating gives a taken target", "src/assign.cpp",
     "open = word_row[j] & ~taken,", "open = word_row[j],"),
    # The reader: each fast path must read exactly what the slow one would.
    ("in-place path takes a token that runs on", "src/console.cpp",
     "if (p > digits && is_space(*p) && value", "if (p > digits && value"),
    ("in-place path drops the sign", "src/console.cpp",
     "return int32_t(negative ? -int64_t(value) : int64_t(value));\n  }\n  ipos = size_t(start",
     "return int32_t(value);\n  }\n  ipos = size_t(start"),
    ("in-place path takes a colon for a digit", "src/console.cpp",
     "for (; unsigned(*p - '0') < 10; ++p) {\n    value = value * 10",
     "for (; unsigned(*p - '0') < 11; ++p) {\n    value = value * 10"),
    ("in-place path does not saturate", "src/console.cpp",
     "    if (value > kAbove) value = kAbove;\n  }\n  if (p > digits",
     "  }\n  if (p > digits"),
    ("one-digit path takes a longer token", "src/console.cpp",
     "unsigned(p[0] - '0') < 10 && is_space(p[1])", "unsigned(p[0] - '0') < 10"),
    ("a count out of range keeps its white-space byte", "src/console.cpp",
     "report(what, 0, found, true);", "report(what, 0, found);"),
    ("white-space byte taken and not given back", "src/console.cpp",
     "ilen - ipos + size_t(after_number && ilen > 0);", "ilen - ipos;"),
]


def run(cmd, cwd):
    """The command's outcome; one that hangs past the limit counts as failing."""
    try:
        return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=900)
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode() if isinstance(e.stdout, bytes) else (e.stdout or "")
        return subprocess.CompletedProcess(cmd, 1, out + "\n[  FAILED  ] timed out after 900 s\n")


def failing_tests(output):
    return [line.split()[3] for line in output.splitlines()
            if line.startswith("[  FAILED  ]") and len(line.split()) > 3 and "tests," not in line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", nargs="*", help="names (substrings) of the faults to plant")
    args = parser.parse_args()
    chosen = [m for m in MUTANTS if not args.only or any(o in m[0] for o in args.only)]
    # The copies live in the build tree, in a folder removed at the end.
    (ROOT / "build").mkdir(exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="mutants.", dir=ROOT / "build") as work:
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
            reader = path == "src/console.cpp"
            targets = ["cli_tests"] if reader else ["solver_tests", "stress"]
            made = run(["cmake", "--build", "build", "--target", *targets, "-j4"], tree)
            if made.returncode != 0:
                print(f"caught at build: {name}")
                source.write_text(original)
                continue
            program = "cli_tests" if reader else "solver_tests"
            tests = run([str(build / "tests" / program), "--gtest_brief=1"], tree)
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
            elif not reader and run([str(build / "tests" / "stress"), "--scenarios", "20000"],
                                    tree).returncode:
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
