#!/usr/bin/env python3
"""Plants one fault at a time in a copy of the program and checks that the
solver tests, or else the stress driver, fail on each (the end-to-end and
reader tests, for a fault of the console side; the companion's end-to-end
tests, for a fault of reachmatch-parallel): every kernel, margin, guard,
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
    ("double test drops the boundary", "src/reach.h",
     "in = dx * dx + dy * dy <= bound;", "in = dx * dx + dy * dy < bound;"),
    # Each kernel on a comparison of its own in place of the shared one.
    ("plain kernel drops the boundary", "src/build.cpp",
     "double_within(fx[i], fy[i], qx, qy, bound, in);",
     "in = (fx[i] - qx) * (fx[i] - qx) + (fy[i] - qy) * (fy[i] - qy) < bound;"),
    ("sse2 kernel drops the boundary", "src/build.cpp",
     "double_within(_mm_loadu_pd(fx + i), _mm_loadu_pd(fy + i), cx, cy, cb, in);",
     "__m128d dx = _mm_loadu_pd(fx + i) - cx, dy = _mm_loadu_pd(fy + i) - cy;\n"
     "      in = _mm_castpd_si128(_mm_cmplt_pd(dx * dx + dy * dy, cb));"),
    ("avx2 kernel drops the boundary", "src/build.cpp",
     "double_within(_mm256_loadu_pd(fx + i), _mm256_loadu_pd(fy + i), cx, cy, cb, in);",
     "__m256d dx = _mm256_loadu_pd(fx + i) - cx, dy = _mm256_loadu_pd(fy + i) - cy;\n"
     "      in = _mm256_castpd_si256(_mm256_cmp_pd(dx * dx + dy * dy, cb, _CMP_LT_OQ));"),
    ("exact test drops the boundary", "src/reach.h",
     "u128(dy) * dy <= r2;", "u128(dy) * dy < r2;"),
    ("no margin below the squared reach", "src/reach.h",
     "return {r2 * (1 - 0x1p-48), r2 * (1 + 0x1p-48)};", "return {r2, r2 * (1 + 0x1p-48)};"),
    ("no margin above the squared reach", "src/reach.h",
     "return {r2 * (1 - 0x1p-48), r2 * (1 + 0x1p-48)};", "return {r2 * (1 - 0x1p-48), r2};"),
    ("doubles trusted past 2^26", "src/reach.h",
     "kNarrow = (int64_t(1) << 26) - 1;", "kNarrow = (int64_t(1) << 27) - 1;"),
    ("narrow window open on one side", "src/reach.h",
     "return {bx1 - kNarrow, bx0 + kNarrow,", "return {bx0 - kNarrow, bx0 + kNarrow,"),
    ("narrow squared reach wraps", "src/reach.h",
     "r < (uint64_t(1) << 27) ? std::min(r * r, kExact) : kExact;", "std::min(r * r, kExact);"),
    ("fixed span not cut to the targets", "src/build.cpp",
     "const uint64_t keep = low_bits(~uint64_t(0), m);", "const uint64_t keep = ~uint64_t(0);"),
    ("plain 16-bit lanes drop the boundary", "src/build.cpp",
     "mask |= uint64_t(dx * dx + dy * dy <= limit) << i;",
     "mask |= uint64_t(dx * dx + dy * dy < limit) << i;"),
    ("sse2 16-bit lanes drop the boundary", "src/build.cpp",
     "bound = _mm_set1_epi32(limit);", "bound = _mm_set1_epi32(limit - 1);"),
    ("avx2 16-bit lanes drop the boundary", "src/build.cpp",
     "bound = _mm256_set1_epi32(limit);", "bound = _mm256_set1_epi32(limit - 1);"),
    ("16-bit lanes trusted a unit too far", "src/reach.h",
     "constexpr int64_t kNear = 32767;", "constexpr int64_t kNear = 32768;"),
    # A near agent of reach past 46340 reaches the whole box, which is taken
    # without a test: the clamp keeps the value in range, and no lane sees it.
    ("16-bit squared reach clamped short, never tested", "src/reach.h",
     "r <= 46340 ? int32_t(r * r) : INT32_MAX;", "r <= 46340 ? int32_t(r * r) : 2147352577;",
     "harmless"),
    ("one-word row keeps a larger scenario's words", "src/build.cpp",
     "  if (used1[j] > 0) [[unlikely]]\n    clear_row(j);\n", ""),
    ("outer radius without its margin", "src/build.cpp",
     "std::sqrt(band_hi[j]) * (1 + 0x1p-20) + 2}", "std::sqrt(band_hi[j]) * 0.999}"),
    ("chord without its margin", "src/build.cpp",
     "0.0)) + p.outer * 0x1p-20 + 2;", "0.0)) * 0.999;"),
    # The exact test of an inner run is what makes the double estimate safe:
    # an estimate two cells too wide is harmless with it and wrong without.
    ("inner run estimated too wide, confirmed", "src/build.cpp",
     "index_at(p.qx - in, per_w, gw) + 1),", "index_at(p.qx - in, per_w, gw) - 1),", "harmless"),
    ("inner run estimated too wide, unconfirmed", "src/build.cpp",
     "index_at(p.qx - in, per_w, gw) + 1),\n                std::min(touched.last, index_at(p.qx + in, per_w, gw) - 1)};\n  if (inside.first > inside.last) return none;\n  bool sure",
     "index_at(p.qx - in, per_w, gw) - 1),\n                std::min(touched.last, index_at(p.qx + in, per_w, gw) - 1)};\n  if (inside.first > inside.last) return none;\n  return inside;\n  bool sure"),
    ("a target sorted into the cell above its own", "src/build.cpp",
     "double row = std::floor(double(yy[k] - gy) / double(ch));",
     "double row = std::floor(double(yy[k] - gy + 1) / double(ch));"),
    ("cell index unclamped", "src/build.cpp",
     "return int32_t(std::clamp(std::floor(v * per_size), -1.0, double(count)));",
     "return int32_t(std::floor(v * per_size));"),
    ("certificate trusts the rows", "src/certify.cpp",
     "if (has(seen, i) != reach_by_halves(j, order[i])) return false;", ";"),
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
    ("a row walked short of its last used word", "src/assign.cpp",
     "  for (int32_t i = used0[j]; i <= used1[j]; ++i) {\n    int32_t w = kDown ? used0[j] + used1[j] - i : i;\n    COUNT_WORK(1);\n    for (uint64_t v = bits[j][w] & set[w];",
     "  for (int32_t i = used0[j]; i < used1[j]; ++i) {\n    int32_t w = kDown ? used0[j] + used1[j] - i : i;\n    COUNT_WORK(1);\n    for (uint64_t v = bits[j][w] & set[w];"),
    ("a detour's walk short of its last used word", "src/assign.cpp",
     "  for (int32_t i = used0[j]; i <= used1[j]; ++i) {\n    int32_t w = kDown ? used0[j] + used1[j] - i : i;\n    COUNT_WORK(1);\n    blocked |=",
     "  for (int32_t i = used0[j]; i < used1[j]; ++i) {\n    int32_t w = kDown ? used0[j] + used1[j] - i : i;\n    COUNT_WORK(1);\n    blocked |="),
    # Reading a word again after a call saves time only: a target met again
    # leads to agents already searched, which find nothing new.
    ("a row's word not read again after a search", "src/assign.cpp",
     "v = bits[j][w] & set[w] & past<kDown>(b);", "v &= past<kDown>(b);", "harmless"),
    ("a detour's word not read again after a search", "src/assign.cpp",
     "v = bits[j][w] & unreached[w] & past<kDown>(b);", "v &= past<kDown>(b);", "harmless"),
    ("a free target missed at the low end going down", "src/assign.cpp",
     "kDown ? w >= used0[j] : w <= used1[j];", "kDown ? w > used0[j] : w <= used1[j];"),
    ("a free target missed at the high end going up", "src/assign.cpp",
     "kDown ? w >= used0[j] : w <= used1[j];", "kDown ? w >= used0[j] : w < used1[j];"),
    ("a contender withdrawn twice", "src/assign.cpp",
     "      contenders[k] -= own;\n", "      contenders[k] -= 2 * own;\n"),
    ("certificate trusts the used words", "src/certify.cpp",
     "return rows_within_used_words() && rows_hold() ?", "return rows_hold() ?"),
    ("one-word searches keep stale tries", "src/assign.cpp",
     "++res, word_tried = 0;", "++res;"),
    ("one-word seating stops a seat early", "src/assign.cpp",
     "q < waits && res < m;", "q < waits && res + 1 < m;"),
    ("one-word seating forgets who waits", "src/assign.cpp",
     "waits += (seat[j] < 0) & (word_row[j] != 0);", "waits += 0;"),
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
    # The driver on live and non-blocking descriptors, and the writer.
    ("reader takes a pause of a non-blocking pipe for a read error", "src/console.cpp",
     "    if (errno == EAGAIN || errno == EWOULDBLOCK)\n      await(source, POLLIN);",
     "    if (false)\n      await(source, POLLIN);"),
    ("reader retries a non-blocking pipe without waiting", "src/console.cpp",
     "      await(source, POLLIN);", "      ;"),
    ("writer takes a full non-blocking pipe for a write error", "src/console.cpp",
     "} else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {",
     "} else if (false) {"),
    ("writer retries a full non-blocking pipe without waiting", "src/console.cpp",
     "      await(fd, POLLOUT);", "      ;"),
    ("a number cut by a read error taken for its digits", "src/console.cpp",
     "  if (c == EOF && read_error) {", "  if (false) {"),
    ("blocks held back over a read that may wait", "src/console.cpp",
     "if (!at_end && output_queued() && input_may_wait()) flush_output();", ""),
    ("blocks held back over a large scenario", "src/main.cpp",
     "if (int64_t(n) * m >= kLargePairs) send_blocks();", ""),
    ("file cut back to a line end, not a block end", "src/console.cpp",
     "while (len >= 2 && !(obuf[len - 1] == '\\n' && obuf[len - 2] == '\\n')) --len;",
     "while (len >= 2 && obuf[len - 1] != '\\n') --len;"),
    ("offset left past the cut", "src/console.cpp",
     "  (void)lseek(sink, end - extra, SEEK_SET);\n", ""),
    ("one-digit writer takes 10", "src/console.cpp",
     "if (v >= 0 && v < 10) {", "if (v >= 0 && v <= 10) {"),
    # reachmatch-parallel: each against its end-to-end tests.
    ("front solves small scenarios without seating", "parallel/frame.cpp",
     "      build();\n      assign();\n      put_head(res);", "      build();\n      put_head(res);"),
    ("front keeps the unread input", "parallel/frame.cpp",
     "int status = close_console();", "int status = 0;"),
    ("front does not wait for room on disk", "parallel/frame.cpp",
     "while (!gone && announced - acknowledged >= limit)", "while (false)"),
    ("chunk counted one short", "parallel/frame.cpp",
     '"%lld", (long long)chunk_count);', '"%lld", (long long)chunk_count - 1);'),
    ("back trusts the jobs' output", "parallel/renumber.cpp",
     "if (!whole || handed_on() != next - 1) {", "if (false) {"),
    ("back numbers the solved counts from 0", "parallel/renumber.cpp",
     "static int64_t next = 1;", "static int64_t next = 0;"),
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
            reader = path in ("src/console.cpp", "src/main.cpp")  # the console side
            companion = path.startswith("parallel/")
            targets = ["cli_tests"] if reader else ["solver_tests", "stress"]
            if companion:
                targets = ["companion"]
            made = run(["cmake", "--build", "build", "--target", *targets, "-j4"], tree)
            if made.returncode != 0:
                print(f"caught at build: {name}")
                source.write_text(original)
                continue
            program = "cli_tests" if reader else "solver_tests"
            if companion:
                tests = run([sys.executable, "parallel/test_parallel.py", "build", "local"], tree)
                failed = [line.split(None, 1)[1][:60] for line in tests.stdout.splitlines()
                          if line.startswith("FAIL ")]
            else:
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
            elif not reader and not companion and run(
                    [str(build / "tests" / "stress"), "--scenarios", "20000"], tree).returncode:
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
