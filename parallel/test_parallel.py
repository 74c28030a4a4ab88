#!/usr/bin/env python3
"""End-to-end tests of reachmatch-parallel against reachmatch itself.

    test_parallel.py BUILD_DIR local|hosts

Every run compares standard output, standard error and exit status with
those of reachmatch on the same input, byte for byte. `local` runs every
workload kind of bench/gen.py, chunk sizes and job counts, faults in the
first, a middle and the last chunk, a reader that goes away and the usage
errors; `hosts` starts an sshd on 127.0.0.1 with a throwaway key and runs
jobs on it through -S (skipped, with one line, without openssh-server).
Scratch files go to one temporary folder, removed at the end.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GEN = os.path.join(HERE, "..", "bench", "gen.py")
KINDS = ("random sparse dense clusters boundary complete surplus nested chain wide tiny "
         "equal_rows equal_rows_bitset equal_rows_half misleading_sample band empty "
         "tiny_padded").split()

failures = []


def gen(kind, size, count, seed=1):
    args = [sys.executable, GEN, kind, "--size", str(size), "--count", str(count),
            "--seed", str(seed)]
    return subprocess.run(args, check=True, capture_output=True).stdout


def join(batches):
    """One batch of the scenarios of several, in order."""
    count, bodies = 0, []
    for batch in batches:
        head, body = batch.split(None, 1)
        count += int(head)
        bodies.append(body)
    return b"%d\n" % count + b"\n".join(bodies)


def run(cmd, data, env=None, stdin_path=None):
    env = env or ENV
    if stdin_path:  # a folder too
        source = os.open(stdin_path, os.O_RDONLY)
        try:
            done = subprocess.run(cmd, stdin=source, capture_output=True, env=env, timeout=300)
        finally:
            os.close(source)
    else:
        done = subprocess.run(cmd, input=data, capture_output=True, env=env, timeout=300)
    return done.stdout, done.stderr, done.returncode


def same(name, data, options, env=None, stdin_path=None):
    """reachmatch-parallel with options against reachmatch, on data."""
    want = run([REACHMATCH], data, stdin_path=stdin_path)
    got = run([PARALLEL] + options, data, env=env, stdin_path=stdin_path)
    if got != want:
        failures.append(name)
        print(f"FAIL {name} {options}: status {got[2]} (want {want[2]}), "
              f"stdout {len(got[0])} bytes (want {len(want[0])}), stderr {got[1][-300:]!r} "
              f"(want {want[1]!r})")
    return want


def workloads():
    """Every kind, each at a small size, solved in every chunking and job count."""
    # Small scenarios first, so that the default chunking solves them in the
    # front and hands the rest to jobs.
    kinds = ["tiny", "tiny_padded", "empty"] + [k for k in KINDS if not k.startswith(("tiny", "empty"))]
    batch = join(gen(k, 40, 3 if k not in ("tiny", "tiny_padded", "empty") else 50) for k in kinds)
    for chunk in ([], ["--chunk", "1"], ["--chunk", "7"]):
        for jobs in ("1", "2", "8"):
            same("every kind", batch, ["-j", jobs] + chunk)
    for kind in KINDS:
        same(f"{kind} alone", gen(kind, 60, 5), ["--chunk", "2", "-j", "2"])
    # Largest scenarios: default chunks that go to jobs, several at -j 8.
    large = gen("random", 3009, 48)
    want = same("largest", large, ["-j", "8"])
    assert want[1] == b"" and want[0].count(b"Scenario") == 48


def cut_at(batch, scenario, token, replacement):
    """The batch (of `random` scenarios of 20 agents and targets, one number
    a token) with token `token` of scenario `scenario` replaced."""
    words = batch.split()
    per = 1 + 1 + 3 * 20 + 1 + 2 * 20
    at = 1 + (scenario - 1) * per + token
    if replacement is None:
        return b" ".join(words[:at])
    return b" ".join(words[:at] + [replacement] + words[at + 1:])


def faults(scratch):
    """Faults before, in and after chunks: messages, blocks before, status."""
    batch = gen("random", 20, 30)
    cases = [
        ("not a number in the first chunk", 3, 5, b"4e2"),
        ("outside 32 bits in a middle chunk", 17, 2 + 3 * 4, b"2147483648"),
        ("too many targets in the last chunk", 29, 2 + 3 * 20, b"3010"),
        ("negative count of agents", 8, 1, b"-1"),
        ("end of input in the last chunk", 30, 50, None),
        ("end of input in the first scenario", 1, 3, None),
    ]
    for name, scenario, token, replacement in cases:
        data = cut_at(batch, scenario, token, replacement)
        for options in (["--chunk", "7", "-j", "2"], []):
            same(name, data, options)
    for name, data in [("bad scenario count", b"x 1 2"), ("no input", b""),
                       ("count of 0", b"0 junk"), ("count of -3", b"-3")]:
        same(name, data, ["--chunk", "7"])
    # A fault after small scenarios that the front solved itself.
    same("fault after solved ones", join([gen("tiny", 0, 500), cut_at(batch, 4, 9, b"+-1")]), [])
    # Standard input a folder: a read error at the first number.
    same("input not readable", None, [], stdin_path=scratch)
    # A regular file keeps its offset just after the last number, as with
    # reachmatch, so that the next reader gets the rest.
    path = os.path.join(scratch, "rest.txt")
    with open(path, "wb") as out:
        out.write(gen("random", 30, 4) + b"and the rest\n")
    for options in ([], ["--chunk", "1"]):
        rest = []
        for cmd in ([REACHMATCH], [PARALLEL] + options):
            script = '"$@" > /dev/null; cat'
            rest.append(run(["sh", "-c", script, "sh"] + cmd, None, stdin_path=path))
        if rest[0] != rest[1]:
            failures.append("rest of a regular file")
            print(f"FAIL rest of a regular file {options}: {rest[1]!r}, want {rest[0]!r}")


def reader_gone():
    """A reader that stops early: the same message and status as reachmatch's."""
    data = gen("tiny", 0, 40000)
    for options in ([], ["--chunk", "5000", "-j", "2"]):
        for cmd in ([REACHMATCH], [PARALLEL] + options):
            script = 'set -o pipefail; "$@" | head -c 100 > /dev/null'
            out, err, status = run(["bash", "-c", script, "bash"] + cmd, data)
            want = b"reachmatch: cannot write standard output: Broken pipe\n"
            if (err, status) != (want, 1):
                failures.append("reader gone")
                print(f"FAIL reader gone {cmd}: status {status}, stderr {err!r}")


def fake_jobs(scratch):
    """A job that loses its last block must fail the run, not shorten it; and
    however fast the front, the chunks on disk stay few. reachmatch on the
    PATH is a stand-in here, with this host as the only one (-S :)."""
    fake = os.path.join(scratch, "fake")
    os.mkdir(fake)
    program = os.path.join(fake, "reachmatch")
    env = dict(ENV, PATH=fake + os.pathsep + os.environ["PATH"])
    batch = gen("random", 30, 40)
    with open(program, "w") as out:
        out.write(f'#!/bin/sh\n"{REACHMATCH}" | head -n -3\n')
    os.chmod(program, 0o755)
    out, err, status = run([PARALLEL, "-j", "2", "-S", ":", "--chunk", "7"], batch, env=env)
    if status != 1 or not err.startswith(b"reachmatch-parallel: a job failed\n"):
        failures.append("a job loses a block")
        print(f"FAIL a job loses a block: status {status}, stderr {err[:200]!r}")
    # Each job counts the chunk files it sees: -j 1 allows 2 * 1 + 2 chunks
    # handed on and not yet used, and one being written.
    seen = os.path.join(scratch, "seen")
    with open(program, "w") as out:
        out.write(f'#!/bin/sh\nls "{scratch}"/reachmatch-parallel.*/ | grep -c "^[0-9]*$" >> "{seen}"\n'
                  f'sleep 0.02\nexec "{REACHMATCH}"\n')
    out, err, status = run([PARALLEL, "-j", "1", "-S", ":", "--chunk", "1"], batch, env=env)
    counts = [int(c) for c in open(seen).read().split()]
    if status != 0 or len(counts) != 40 or not 1 < max(counts) <= 5:
        failures.append("chunks on disk")
        print(f"FAIL chunks on disk: status {status}, seen {counts}, stderr {err[:200]!r}")


def usage(scratch):
    """Usage errors and a missing parallel: a message and status 2."""
    for options in (["-j", "0"], ["--chunk", "x"], ["-S"], ["--frobnicate"]):
        out, err, status = run([PARALLEL] + options, b"1 1 0 0")
        if status != 2 or out or not err.startswith(b"reachmatch-parallel: "):
            failures.append("usage")
            print(f"FAIL usage {options}: status {status}, stderr {err!r}")
    empty = os.path.join(scratch, "empty-path")
    os.mkdir(empty)
    env = dict(ENV, PATH=empty)
    out, err, status = run(["/bin/bash", PARALLEL], b"1 1 0 0", env=env)
    if status != 2 or b"Debian package: parallel" not in err:
        failures.append("parallel missing")
        print(f"FAIL parallel missing: status {status}, stderr {err!r}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_sshd(scratch):
    """An sshd on 127.0.0.1 that takes one throwaway key and puts the build
    folder first on the PATH of its sessions; its process and port."""
    key, host_key = os.path.join(scratch, "key"), os.path.join(scratch, "host_key")
    for path in (key, host_key):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path], check=True)
    authorized = os.path.join(scratch, "authorized_keys")
    with open(key + ".pub") as pub, open(authorized, "w") as out:
        out.write(f'environment="PATH={BUILD}:/usr/bin:/bin" {pub.read()}')
    port = free_port()
    config = os.path.join(scratch, "sshd_config")
    with open(config, "w") as out:
        out.write(f"Port {port}\nListenAddress 127.0.0.1\nHostKey {host_key}\n"
                  f"AuthorizedKeysFile {authorized}\nPidFile {scratch}/sshd.pid\n"
                  "StrictModes no\nUsePAM no\nPermitRootLogin yes\n"
                  "PermitUserEnvironment PATH\nPasswordAuthentication no\n"
                  "KbdInteractiveAuthentication no\n")
    sshd = subprocess.Popen([shutil.which("sshd") or "/usr/sbin/sshd", "-D", "-e", "-f", config],
                            stderr=open(os.path.join(scratch, "sshd.log"), "wb"))
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return sshd, key, port
        except OSError:
            time.sleep(0.05)
    sshd.kill()
    raise RuntimeError("sshd did not start: " + open(os.path.join(scratch, "sshd.log")).read())


def hosts(scratch):
    """Jobs on another host, here an sshd on 127.0.0.1, and on this one."""
    sshd_path = shutil.which("sshd") or "/usr/sbin/sshd"
    missing = [p for p in ("ssh", "ssh-keygen", "rsync") if not shutil.which(p)]
    if not os.path.exists(sshd_path) or missing:
        print("skipped: no sshd, ssh or rsync (Debian: openssh-server, rsync)")
        return
    if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
        print("skipped: sshd run as root needs /run/sshd (mkdir -m 0755 /run/sshd)")
        return
    sshd, key, port = start_sshd(scratch)
    try:
        ssh = (f"ssh -i {key} -p {port} -o BatchMode=yes -o StrictHostKeyChecking=no "
               f"-o UserKnownHostsFile={scratch}/known_hosts")
        env = dict(ENV, PARALLEL_SSH=ssh, PATH=BUILD + os.pathsep + os.environ["PATH"])
        batch = gen("random", 50, 30)
        same("two hosts", batch, ["-S", "2/127.0.0.1,1/:", "--chunk", "7"], env=env)
        same("two hosts, a fault", cut_at(gen("random", 20, 30), 17, 30, b"1.5"),
             ["-S", "2/127.0.0.1", "--chunk", "7"], env=env)
        left = [n for n in os.listdir(scratch) if n.startswith("reachmatch-parallel.")]
        if left:
            failures.append("working folder left")
            print(f"FAIL working folder left: {left}")
    finally:
        sshd.terminate()
        sshd.wait()


def main():
    global BUILD, REACHMATCH, PARALLEL, ENV
    BUILD = os.path.abspath(sys.argv[1])
    REACHMATCH = os.path.join(BUILD, "reachmatch")
    PARALLEL = os.path.join(BUILD, "reachmatch-parallel")
    if not shutil.which("parallel"):
        print("FAIL: GNU parallel is not installed (Debian: parallel)")
        return 1
    scratch = tempfile.mkdtemp(prefix="reachmatch-parallel-test.")
    # parallel keeps files in HOME, the tools their folder in TMPDIR.
    os.mkdir(os.path.join(scratch, "home"))
    ENV = dict(os.environ, HOME=os.path.join(scratch, "home"), TMPDIR=scratch)
    try:
        if sys.argv[2] == "local":
            workloads()
            faults(scratch)
            reader_gone()
            fake_jobs(scratch)
            usage(scratch)
        else:
            hosts(scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
