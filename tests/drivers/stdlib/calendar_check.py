#!/usr/bin/env python3
"""Checks the datetime unit against independent programs.

  calendar_check.py KQ2 days     every day 1900-2100 against Python's datetime
  calendar_check.py KQ2 easter   Easter 1583-4099 against python3-dateutil
  calendar_check.py KQ2 stamps   1,000 random stamps against coreutils' date -u
"""
import datetime
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ENV = dict(os.environ, LC_ALL="C", TZ="UTC")


def run(kq2, script, cwd=HERE):
    r = subprocess.run([kq2, script], cwd=cwd, capture_output=True, text=True, env=ENV, timeout=300)
    if r.returncode != 0:
        sys.exit("kq2 %s failed (%d): %s" % (script, r.returncode, r.stderr))
    return r.stdout.splitlines()


def compare(got, want, what):
    if len(got) != len(want):
        sys.exit("%s: %d lines, expected %d" % (what, len(got), len(want)))
    bad = [(g, w) for g, w in zip(got, want) if g != w]
    for g, w in bad[:10]:
        print("got      %s\nexpected %s" % (g, w))
    if bad:
        sys.exit("%s: %d of %d lines differ" % (what, len(bad), len(want)))
    print("%s: %d lines agree" % (what, len(want)))


def days(kq2):
    want = []
    d = datetime.date(1900, 1, 1)
    while d <= datetime.date(2100, 12, 31):
        iso = d.isoweekday() % 7  # Sunday 0
        want.append("%s %d %d %d %.1f %d" % (d.isoformat(), iso + 1, d.isocalendar()[1], d.timetuple().tm_yday,
                                             d.toordinal() + 1721424.5, iso))
        d += datetime.timedelta(days=1)
    compare(run(kq2, "calendar_days.p"), want, "days")


def easter(kq2):
    from dateutil import easter as de
    want = ["%s 00:00:00" % de.easter(y).isoformat() for y in range(1583, 4100)]
    compare(run(kq2, "easter.p"), want, "easter")


def stamps(kq2):
    rnd = random.Random(20240305)
    values = [0, 1, 86399, 951782400, 4294967295] + [rnd.randrange(0, 2 ** 32) for _ in range(995)]
    text = "".join("@%d\n" % v for v in values)
    want = subprocess.run(["date", "-u", "-f", "-", "+%Y-%m-%d %H:%M:%S"], input=text, capture_output=True,
                          text=True, check=True, env=ENV).stdout.splitlines()
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "stamps.p"), "w") as f:
            f.write("uses datetime;\nvar a: array of Int64; i: Integer; st: TTimestamp;\nbegin\n  a := [%s];\n"
                    "  for i := 0 to High(a) do begin st := a[i]; WriteLn(TimestampToStr(st)); end;\nend.\n"
                    % ", ".join(str(v) for v in values))
        compare(run(kq2, "stamps.p", tmp), want, "stamps")


if __name__ == "__main__":
    {"days": days, "easter": easter, "stamps": stamps}[sys.argv[2]](sys.argv[1])
