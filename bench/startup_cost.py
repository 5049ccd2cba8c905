#!/usr/bin/env python3
"""Start-up cost of whole processes: CPU time (user + system) and peak
resident memory of each command, median of many runs, pinned to one core
(this process pins itself and its children inherit the core, so no pinning
program's start is counted).  Every command must exit 0; its output is
discarded.  The peak memory is GNU time's maximum resident set (a child
forked from this interpreter would inherit its size as a floor).

    startup_cost.py [--runs N] [--cwd DIR] NAME=COMMAND ...

The first command is the reference: the ratio columns are each command's
median CPU time and peak memory over the first one's.
"""
import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


GNU_TIME = "/usr/bin/time"


def peak_kib(argv, cwd):
    """The maximum resident set of one run in KiB (0 without GNU time)."""
    if not os.access(GNU_TIME, os.X_OK):
        return 0
    with tempfile.NamedTemporaryFile("r") as out:
        r = subprocess.run([GNU_TIME, "-f", "%M", "-o", out.name] + argv, cwd=cwd,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode != 0:
            return None
        return int(out.read().split()[-1])


def measure(argv, cwd):
    """One run: (cpu seconds, wall seconds) or None."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(argv, cwd=cwd, stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        return None
    return usage.ru_utime + usage.ru_stime, wall


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=30)
    ap.add_argument("--cwd", default=".")
    ap.add_argument("commands", nargs="+", metavar="NAME=COMMAND")
    args = ap.parse_args()
    # This process takes one core and its children inherit it: pinning each
    # child through a program such as taskset would add that program's own
    # start to every figure.
    os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})
    # The commands take turns, one run each per round, so that a change in
    # the machine's load falls on all of them alike.
    commands = []
    for item in args.commands:
        name, _, cmd = item.partition("=")
        argv = shlex.split(cmd)
        present = bool(argv) and (shutil.which(argv[0]) is not None or os.path.exists(argv[0]))
        commands.append((name, argv, [] if present else None))
    for _ in range(max(1, args.runs)):
        for name, argv, samples in commands:
            if samples is None or (samples and samples[-1] is None):
                continue
            samples.append(measure(argv, args.cwd))
    rows = []
    for name, argv, samples in commands:
        if samples is None:
            rows.append((name, None))
            continue
        if None in samples:
            samples = None
        else:
            peaks = [peak_kib(argv, args.cwd) for _ in range(5)]
            samples = None if None in peaks else [(c, w, max(peaks)) for c, w in samples]
        rows.append((name, samples))

    ref = rows[0][1]
    ref_cpu = statistics.median(s[0] for s in ref) if ref else None
    ref_rss = ref[0][2] if ref else None
    print(f"Start-up: CPU milliseconds (user + system) and wall milliseconds, median of {args.runs} runs"
          + f" on one core; peak resident KiB; ratios to {rows[0][0]}.")
    print(f"{'command':<12} {'cpu ms':>9} {'wall ms':>9} {'peak KiB':>9} {'cpu ratio':>10} {'mem ratio':>10}")
    status = 0
    for name, samples in rows:
        if not samples:
            print(f"{name:<12} {'failed' if samples is None else 'missing':>9}")
            status = 1
            continue
        cpu = statistics.median(s[0] for s in samples)
        wall = statistics.median(s[1] for s in samples)
        rss = samples[0][2]
        rc = f"{cpu / ref_cpu:.2f}" if ref_cpu else "-"
        rm = f"{rss / ref_rss:.2f}" if ref_rss else "-"
        print(f"{name:<12} {cpu * 1e3:>9.2f} {wall * 1e3:>9.2f} {rss:>9} {rc:>10} {rm:>10}")
    return status


if __name__ == "__main__":
    sys.exit(main())
