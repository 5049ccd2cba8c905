#!/usr/bin/env python3
"""Median CPU time of a command, pinned to one processor.

    python3 bench/cputime.py [--rss] RUNS OUTFILE CMD...
    python3 bench/cputime.py --turns RUNS OUTFILE CMD... [::: OUTFILE CMD...]...

Runs CMD RUNS times in the current folder, each run pinned to one CPU (the
last one this process may use, or BENCH_CPU), and prints the median of the
runs' user + system CPU seconds, from the operating system's accounting of
the child (wait4).  The first run's standard output goes to OUTFILE.  Prints
"failed" when a run exits non-zero.  With --rss it prints the largest peak
resident size of the runs (KiB) after the time.

With --turns the commands (separated by ":::") run by turns, one run of each
per round for RUNS rounds, and one line per command gives its median (or
"failed"): the machine's slow and fast spells then fall on every command
alike, and the ratios between them hold.
"""

import os
import statistics
import subprocess
import sys


def run_once(cmd, out_path, rss_path=None):
    """One pinned run: (CPU seconds, exit code, peak KiB or 0)."""
    cpu = int(os.environ.get("BENCH_CPU", max(os.sched_getaffinity(0))))
    with open(out_path, "wb") as out:
        # taskset pins.  The peak resident size comes from GNU time, a
        # small process: a child of this interpreter would report the
        # interpreter's own pages as its peak.
        pinned = ["taskset", "-c", str(cpu)] + cmd
        if rss_path:
            pinned = ["/usr/bin/time", "-f", "%M", "-o", rss_path] + pinned
        proc = subprocess.Popen(pinned, stdout=out, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    peak = 0
    if rss_path and code == 0:
        with open(rss_path) as f:
            peak = int(f.read().split()[-1])
    return usage.ru_utime + usage.ru_stime, code, peak


def single(args):
    rss = args[:1] == ["--rss"]
    if rss:
        args = args[1:]
    runs, out_path, cmd = int(args[0]), args[1], args[2:]
    times = []
    peak = 0
    rss_path = out_path + ".rss" if rss else None
    for i in range(runs):
        seconds, code, kib = run_once(cmd, out_path if i == 0 else os.devnull, rss_path)
        if code != 0:
            print("failed")
            return
        times.append(seconds)
        peak = max(peak, kib)
    if rss:
        os.remove(rss_path)
    print(f"{statistics.median(times):.4f}" + (f" {peak}" if rss else ""))


def turns(args):
    runs = int(args[0])
    jobs = []   # [out_path, cmd, times or None when a run failed]
    part = []
    for a in args[1:] + [":::"]:
        if a == ":::":
            if part:
                jobs.append([part[0], part[1:], []])
            part = []
        else:
            part.append(a)
    for i in range(runs):
        for job in jobs:
            if job[2] is None:
                continue
            seconds, code, _ = run_once(job[1], job[0] if i == 0 else os.devnull)
            if code != 0:
                job[2] = None
            else:
                job[2].append(seconds)
    for job in jobs:
        print("failed" if job[2] is None else f"{statistics.median(job[2]):.4f}")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--turns"]:
        turns(sys.argv[2:])
    else:
        single(sys.argv[1:])
