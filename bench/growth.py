#!/usr/bin/env python3
"""Time and peak memory of each command on inputs of growing size and channel count.

    python3 bench/growth.py [BUILD]        (BUILD defaults to ./build)

Each figure should grow in proportion to the input (time) or stay flat
(memory of a run that frees what it has read): the table gives every run's
seconds and peak resident megabytes, and per row group the ratio of the
largest input's figure to the smallest's beside the ratio of their sizes.
The inputs are made in a temporary folder and removed at the end:
  - sessions of the simulated signal, 5, 10 and 20 minutes (decode, timing, view,
    and view of its first second, --to 1s)
  - sessions of 16, 32 and 64 Mi samples that toggle every sample (view: every
    edge a glitch, far more edges than a page keeps)
  - a VCD of 60 s of DCC beside 250, 500 and 1,000 quiet variables, and a CSV
    of 10 s beside 64, 128 and 256 quiet columns (decode with the channel
    search, which reads every channel in one pass)
Environment: BENCH_REPEATS (runs of each, best kept; default 3).
"""
import os
import subprocess
import zipfile
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
PROGRAM = os.path.join(BUILD, "bin", "railsnoop")
REPEATS = int(os.environ.get("BENCH_REPEATS", "3"))
TIME = "/usr/bin/time"


def measure(args):
    """Best wall time of REPEATS runs and the largest peak RSS (MB). The peak
    is GNU time's, of the program alone: a child forked from this script
    would count the script's own memory too."""
    best, peak = None, 0.0
    for _ in range(REPEATS):
        start = time.perf_counter()
        run = subprocess.run([TIME, "-f", "%M", PROGRAM] + args, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True, errors="replace")
        seconds = time.perf_counter() - start
        lines = run.stderr.strip().splitlines()
        if run.returncode != 0 or not lines or not lines[-1].isdigit():
            sys.exit(f"bench/growth: {' '.join(args)} failed: {run.stderr}")
        best = seconds if best is None else min(best, seconds)
        peak = max(peak, int(lines[-1]) / 1024)
    return best, peak


def write_vcd(path, quiet, source_vcd):
    """The simulated VCD's one variable after `quiet` variables that never change."""
    with open(source_vcd) as f:
        text = f.read()
    head, body = text.split("$enddefinitions $end", 1)
    declared = "".join(f"$var wire 1 q{i} quiet{i} $end\n" for i in range(quiet))
    head = head.replace("$upscope", declared + "$upscope", 1)
    first = "".join(f"0q{i}\n" for i in range(quiet))
    body = body.replace("#0\n", "#0\n" + first, 1)
    with open(path, "w") as f:
        f.write(head + "$enddefinitions $end" + body)


def write_csv(path, quiet, source_vcd, seconds):
    """The simulated VCD's changes up to `seconds` as CSV rows, in microseconds,
    its channel after `quiet` columns of zeros."""
    zeros = ",0" * quiet
    names = "".join(f",q{i}" for i in range(quiet))
    now = 0
    with open(source_vcd) as src, open(path, "w") as out:
        out.write(f"time [us]{names},DCC\n")
        body = False
        for line in src:
            line = line.strip()
            if line == "$enddefinitions $end":
                body = True
            elif not body:
                continue
            elif line.startswith("#"):
                now = int(line[1:])
                if now > seconds * 1_000_000:
                    break
            elif line in ("0!", "1!"):
                out.write(f"{now}{zeros},{line[0]}\n")


def write_toggling(path, mebisamples):
    """A 1 MHz sigrok session of one probe whose every sample toggles."""
    chunk = bytes([0, 1]) * (2 << 20)  # 4 MiB, sigrok's chunk size
    metadata = ("[global options]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n"
                "total probes=1\nsamplerate=1 MHz\ntotal analog=0\nprobe1=DCC\nunitsize=1\n")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as session:
        session.writestr("version", "2")
        session.writestr("metadata", metadata)
        for i in range(mebisamples // 4):
            session.writestr(f"logic-1-{i + 1}", chunk)


def row(group, label, size, args, table):
    seconds, peak = measure(args)
    table.append((group, label, size, seconds, peak))
    print(f"{group:<28} {label:<22} {seconds:8.3f} s {peak:8.1f} MB", flush=True)


def main():
    if not os.access(TIME, os.X_OK):
        sys.exit("bench/growth: GNU time is not installed; apt-get install time")
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"bench/growth: no program at {PROGRAM}; run 'make build' first")
    table = []
    with tempfile.TemporaryDirectory(prefix="railsnoop-growth-") as folder:
        sessions = {}
        for minutes in (5, 10, 20):
            path = os.path.join(folder, f"{minutes}m.sr")
            subprocess.run([PROGRAM, "simulate", "-o", path, "--duration", f"{minutes}min"],
                           check=True, stdout=subprocess.DEVNULL)
            sessions[minutes] = path
        for command, extra in (("decode", ["--quiet"]), ("timing", []), ("view", None)):
            for minutes, path in sessions.items():
                args = [command, path] + (extra if extra is not None else
                                          ["-o", os.path.join(folder, "page.html")])
                row(f"{command} (capture length)", f"{minutes} min", minutes, args, table)
        for minutes, path in sessions.items():
            row("view --to 1s (capture length)", f"{minutes} min", minutes,
                ["view", path, "--to", "1s", "-o", os.path.join(folder, "page.html")], table)
        for mebisamples in (16, 32, 64):
            path = os.path.join(folder, f"toggling{mebisamples}.sr")
            write_toggling(path, mebisamples)
            row("view toggling (samples)", f"{mebisamples} Mi samples", mebisamples,
                ["view", path, "-o", os.path.join(folder, "page.html")], table)

        vcd = os.path.join(folder, "dcc.vcd")
        subprocess.run([PROGRAM, "simulate", "-o", vcd, "--duration", "60s"], check=True,
                       stdout=subprocess.DEVNULL)
        for quiet in (250, 500, 1000):
            path = os.path.join(folder, f"quiet{quiet}.vcd")
            write_vcd(path, quiet, vcd)
            row("decode VCD (channels)", f"{quiet + 1} variables", quiet + 1,
                ["decode", path, "--quiet"], table)
        for quiet in (64, 128, 256):
            path = os.path.join(folder, f"quiet{quiet}.csv")
            write_csv(path, quiet, vcd, 10)
            row("decode CSV (channels)", f"{quiet + 1} columns", quiet + 1,
                ["decode", path, "--quiet", "--samplerate", "1M"], table)

    print("\ngrowth from the smallest to the largest input of each group:")
    groups = []
    for entry in table:
        if entry[0] not in groups:
            groups.append(entry[0])
    for group in groups:
        rows = [e for e in table if e[0] == group]
        small, large = rows[0], rows[-1]
        print(f"{group:<28} input x{large[2] / small[2]:<5.3g} time x{large[3] / small[3]:<6.3g}"
              f" peak memory x{large[4] / small[4]:.3g}")


if __name__ == "__main__":
    main()
