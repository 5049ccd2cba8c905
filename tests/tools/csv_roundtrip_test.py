"""Delimited text files written by Python's csv module (values with CR, LF
and CR LF, quotes, delimiters, empty values, long values, non-ASCII text;
several delimiters, quoting styles and line ends; with and without a header
line) go through csv_roundtrip, which reads each with the CSV data set and
writes it back or appends a record.  Python's csv module then reads the
result, and every field must be what was written (and the appended record
after them).  Where Python's own output needs no CR inside a value, the
data set's output must also be byte for byte what Python writes with the
file's own line end (CR LF stays CR LF, LF stays LF).  Files the
data set cannot read whole are refused and left as they were.

    csv_roundtrip_test.py CSV_ROUNDTRIP
"""
import csv
import io
import os
import random
import subprocess
import sys
import tempfile

FILES = 120
PIECES = ["a", "b c", " lead", "trail ", ",", ";", "\t", "|", '"', '""', "\n", "\r", "\r\n", "\n\n",
          "x\ny", "say \"hi\"", "\u0141\u00f3d\u017a", "=1+2", "'", "\\", "#"]


def value(rng):
    if rng.random() < 0.15:
        return ""
    if rng.random() < 0.03:
        return "v" * rng.randint(251, 400)
    return "".join(rng.choice(PIECES) for _ in range(rng.randint(1, 4)))


def header(rng, ncols):
    names = []
    for k in range(ncols):
        extra = rng.choice(["", "", " name", ",x", '"q"', "\nline", ";"])
        names.append("col%d%s" % (k + 1, extra))
    return names


def python_text(rows, delimiter, quoting, lineterminator):
    out = io.StringIO()
    csv.writer(out, delimiter=delimiter, quoting=quoting, lineterminator=lineterminator).writerows(rows)
    return out.getvalue()


def python_rows(path, delimiter):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f, delimiter=delimiter, strict=True))


def run(tool, path, delimiter, has_header, mode, values=()):
    arg = "tab" if delimiter == "\t" else delimiter
    return subprocess.run([tool, path, arg, "1" if has_header else "0", mode, *values],
                          capture_output=True, timeout=60)


def check_file(tool, folder, rng, n, failures):
    delimiter = rng.choice([",", ",", ";", "\t", "|"])
    has_header = rng.random() < 0.6
    ncols = rng.randint(1, 5)
    nrows = rng.randint(0 if has_header else 1, 8)
    rows = [[value(rng) for _ in range(ncols)] for _ in range(nrows)]
    if has_header:
        rows.insert(0, header(rng, ncols))
    lineterminator = rng.choice(["\r\n", "\n"])
    quoting = rng.choice([csv.QUOTE_MINIMAL, csv.QUOTE_MINIMAL, csv.QUOTE_ALL])
    has_cr = any("\r" in v for r in rows for v in r)
    if lineterminator == "\n" and has_cr:
        quoting = csv.QUOTE_ALL  # Python leaves a lone CR unquoted there
    path = os.path.join(folder, "f%d.csv" % n)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(python_text(rows, delimiter, quoting, lineterminator))
    assert python_rows(path, delimiter) == rows, "the generator made a file Python misreads"

    expected = [list(r) for r in rows]
    if rng.random() < 0.5:
        mode, extra = "rewrite", []
    else:
        mode, extra = "append", [rng.choice(["new", "", "n,1", 'q"', "l\r\nb", "z\rz"]) for _ in range(ncols)]
        expected.append(extra)
    what = "file %d (delimiter %r, header %s, %s)" % (n, delimiter, has_header, mode)
    done = run(tool, path, delimiter, has_header, mode, extra)
    if done.returncode != 0:
        failures.append("%s: exit %d: %s" % (what, done.returncode, done.stderr.decode(errors="replace")))
        return
    got = python_rows(path, delimiter)
    if got != expected:
        failures.append("%s: Python reads\n  %r\nexpected\n  %r" % (what, got, expected))
        return
    wrote = mode == "append" or nrows > 0
    if wrote and not any("\r" in v for r in expected for v in r):
        with open(path, encoding="utf-8", newline="") as f:
            text = f.read()
        want = python_text(expected, delimiter, csv.QUOTE_MINIMAL, lineterminator)
        if text != want:
            failures.append("%s: wrote\n  %r\nPython writes\n  %r" % (what, text, want))


REFUSED = [
    ("unterminated quote", b'id,text\n1,"ok"\n2,"never closed\n3,x\n', "Unterminated quoted value at line 3 of "),
    ("unterminated at the end", b'a,b\r\n1,"', "Unterminated quoted value at line 2 of "),
    ("text after a closing quote", b'a,b\n"1"x,2\n', "Unexpected text after a quoted value at line 2 of "),
]


def check_refused(tool, folder, failures):
    for name, data, message in REFUSED:
        sub = os.path.join(folder, "refused-" + name.replace(" ", "-"))
        os.mkdir(sub)
        path = os.path.join(sub, "bad.csv")
        with open(path, "wb") as f:
            f.write(data)
        for mode, extra in (("rewrite", []), ("append", ["1", "2"])):
            done = run(tool, path, ",", True, mode, extra)
            err = done.stderr.decode(errors="replace")
            if done.returncode != 1 or ("csv_roundtrip: " + message + path) not in err:
                failures.append("%s (%s): exit %d, %r" % (name, mode, done.returncode, err))
            with open(path, "rb") as f:
                if f.read() != data:
                    failures.append("%s (%s): the file was changed" % (name, mode))
            if os.listdir(sub) != ["bad.csv"]:
                failures.append("%s (%s): files left: %r" % (name, mode, os.listdir(sub)))


def main():
    tool = sys.argv[1]
    rng = random.Random(20261214)
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for n in range(FILES):
            check_file(tool, folder, rng, n, failures)
        check_refused(tool, folder, failures)
    for f in failures[:10]:
        print(f)
    print("%d files, %d refused cases, %d failures" % (FILES, len(REFUSED), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
