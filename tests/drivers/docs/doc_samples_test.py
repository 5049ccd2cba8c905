#!/usr/bin/env python3
"""Runs the code samples of a Markdown file with kq2 and checks their output.

Every ```pascal block is a script.  The fenced block that follows it must be
an ```output block: the exact standard output of the run.  Words after
`output` set what else is expected: `status=N` the exit status (0 when not
given).  Words after `pascal` name the file (`file=NAME.p`, default
sample.p) and give the script's arguments (`args=a,b`).  Blocks in any
other language (```text, ```c, ```ini) are not run.

Each sample runs in a fresh scratch folder, under LC_ALL=C and TZ=UTC,
with kq2's log and pid files kept in that folder.

usage: doc_samples_test.py [--update] KQ2 FILE.md [FILE.md ...]

--update writes each sample's actual output and status into its output
block instead of comparing (for the guide's writer, who reads the diff).
"""
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\S*)(.*)$")


def blocks(text):
    """(line, language, words, body) for every fenced block of text."""
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start = i + 1
        lang, words = m.group(1), m.group(2).split()
        body = []
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        if i >= len(lines):
            raise SystemExit("line %d: fence never closed" % start)
        i += 1
        yield start, lang, words, "\n".join(body) + "\n" if body else ""


def options(words):
    out = {}
    for w in words:
        if "=" not in w:
            raise SystemExit("unknown fence word %r" % w)
        k, v = w.split("=", 1)
        out[k] = v
    return out


def run(kq2, code, opts):
    """(stdout, stderr, status) of one sample."""
    name = opts.get("file", "sample.p")
    args = [a for a in opts.get("args", "").split(",") if a]
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, name), "w") as f:
            f.write(code)
        env = dict(os.environ, LC_ALL="C", TZ="UTC", KQ2_LOG_FILE=os.path.join(tmp, "kq2.log"),
                   KQ2_PID_DIR=tmp + "/")
        try:
            p = subprocess.run([kq2, name] + args, cwd=tmp, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        except subprocess.TimeoutExpired:
            return None
    return p.stdout.decode("latin-1"), p.stderr.decode("latin-1"), p.returncode


def check_sample(kq2, line, code, opts, want, want_status, where):
    r = run(kq2, code, opts)
    if r is None:
        return ["%s:%d: the sample ran longer than 60 s" % (where, line)]
    got, err, status = r
    problems = []
    if got != want:
        problems.append("%s:%d: output differs\n--- expected\n%s--- got\n%s--- stderr\n%s" %
                        (where, line, want, got, err))
    if status != want_status:
        problems.append("%s:%d: exit status %d, expected %d" % (where, line, status, want_status))
    return problems


def update(kq2, path):
    """Rewrites the output blocks of path with what the samples print."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = list(blocks("\n".join(lines)))
    # From the end, so that earlier line numbers stay right.
    for n in range(len(found) - 2, -1, -1):
        line, lang, words, body = found[n]
        nline, nlang = found[n + 1][0], found[n + 1][1]
        if lang != "pascal" or nlang != "output":
            continue
        got, _, status = run(kq2, body, options(words))
        end = nline
        while not lines[end].startswith("```"):
            end += 1
        head = "```output" + (" status=%d" % status if status else "")
        lines[nline - 1:end] = [head] + got.split("\n")[:-1] if got else [head]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main():
    args = sys.argv[1:]
    if args and args[0] == "--update":
        for path in args[2:]:
            update(os.path.abspath(args[1]), path)
        return 0
    kq2, files = os.path.abspath(args[0]), args[1:]
    problems, count = [], 0
    for path in files:
        with open(path, encoding="utf-8") as f:
            found = list(blocks(f.read()))
        for n, (line, lang, words, body) in enumerate(found):
            if lang != "pascal":
                continue
            nxt = found[n + 1] if n + 1 < len(found) else None
            if nxt is None or nxt[1] != "output":
                problems.append("%s:%d: a pascal sample without an output block after it" % (path, line))
                continue
            out_opts = options(nxt[2])
            count += 1
            problems += check_sample(kq2, line, body, options(words), nxt[3], int(out_opts.get("status", "0")), path)
    for p in problems:
        print(p)
    print("%d samples, %d problems" % (count, len(problems)))
    return 1 if problems or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
