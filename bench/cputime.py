#!/usr/bin/env python3
"""Median CPU time of a command, pinned to one processor.

    python3 bench/cputime.py [--rss] RUNS OUTFILE CMD...

Runs CMD RUNS times in the current folder, each run pinned to one CPU (the
last one this process may use, or BENCH_CPU), and prints the median of the
runs' user + system CPU seconds, from the operating system's accounting of
the child (wait4).  The first run's standard output goes to OUTFILE.  Prints
"failed" when a run exits non-zero.  With --rss it prints the largest peak
resident size of the runs (KiB) after the time.
"""

import os
import statistics
import subprocess
import sys


def main():
    args = sys.argv[1:]
    rss = args[:1] == ["--rss"]
    if rss:
        args = args[1:]
    runs, out_path, cmd = int(args[0]), args[1], args[2:]
    cpu = int(os.environ.get("BENCH_CPU", max(os.sched_getaffinity(0))))
    times = []
    peak = 0
    rss_path = out_path + ".rss"
    for i in range(runs):
        with open(out_path if i == 0 else os.devnull, "wb") as out:
            # taskset pins.  The peak resident size comes from GNU time, a
            # small process: a child of this interpreter would report the
            # interpreter's own pages as its peak.
            pinned = ["taskset", "-c", str(cpu)] + cmd
            if rss:
                pinned = ["/usr/bin/time", "-f", "%M", "-o", rss_path] + pinned
            proc = subprocess.Popen(pinned, stdout=out, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(proc.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            print("failed")
            return
        times.append(usage.ru_utime + usage.ru_stime)
        if rss:
            with open(rss_path) as f:
                peak = max(peak, int(f.read().split()[-1]))
    if rss:
        os.remove(rss_path)
    print(f"{statistics.median(times):.3f}" + (f" {peak}" if rss else ""))


if __name__ == "__main__":
    main()
