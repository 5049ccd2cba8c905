#!/usr/bin/env python3
"""Speed of the text-file SQL engine beside SQLite, on one table of
100,000 rows.

    bench_sql.py SQL_DRIVER [--rows N] [--runs N]

A fixed linear congruential generator writes sales.csv (id;city;item;qty;
price;day, 50 cities, qty 0-20, price 0.01-99.99) into a scratch catalog.
Three statements run through three tools on that file:
  engine   tests/tools/sql_driver (the optimised build);
  sqlite3  the sqlite3 shell: in-memory database, typed table, .import;
  python3  the csv module into an in-memory database of the sqlite3
           module (executemany), then the statement.
The SQLite tools get the statement without the engine's "#" marks.  Two
times are taken, each the median of RUNS runs: load and query (one run),
and the query alone, (time with 11 repetitions - time with 1) / 10.  The
three outputs must agree first (the differential test's rule).  No time is
judged; the table shows the times and the ratios engine / peer.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "drivers", "sql"))
from diff_sqlite import outputs_agree  # noqa: E402

QUERIES = [
    ("Q1", "SELECT id, price FROM sales WHERE qty > 10 AND price < 50", False),
    ("Q2", "SELECT city, count(*) AS n, sum(qty) AS s, avg(price) AS a FROM sales WHERE qty > 2 "
           "GROUP BY city ORDER BY #s DESC, city", True),
    ("Q3", "SELECT id, city, price FROM sales WHERE price > 20 ORDER BY #price, #id", True),
]

ITEMS = ["mango", "apple", "butter", "paper", "marker", "water", "mat", "ladder", "map", "bread"]


def write_table(path, rows):
    state = 12345

    def draw(n):
        nonlocal state
        state = (state * 1103515245 + 12345) % 2147483648
        return (state >> 8) % n

    with open(path, "w") as f:
        f.write("id;city;item;qty;price;day\n")
        for i in range(1, rows + 1):
            cents = 1 + draw(9999)
            price = f"{cents // 100}.{cents % 100:02d}"
            f.write(f"{i};City{draw(50):02d};{ITEMS[draw(len(ITEMS))]};{draw(21)};{price};"
                    f"2024-{1 + draw(12):02d}-{1 + draw(28):02d}\n")


SQLITE_SETUP = """CREATE TABLE sales(id INTEGER, city TEXT, item TEXT, qty INTEGER, price REAL, day TEXT);
.mode csv
.separator ";"
.import --skip 1 {path} sales
.mode list
.separator "|"
"""

PYTHON_TOOL = r'''
import csv, sqlite3, sys
path, sql, repeat = sys.argv[1], sys.argv[2], int(sys.argv[3])
db = sqlite3.connect(":memory:")
db.execute("CREATE TABLE sales(id INTEGER, city TEXT, item TEXT, qty INTEGER, price REAL, day TEXT)")
with open(path, newline="") as f:
    rows = csv.reader(f, delimiter=";")
    next(rows)
    db.executemany("INSERT INTO sales VALUES (?, ?, ?, ?, ?, ?)", rows)
for _ in range(repeat - 1):
    db.execute(sql).fetchall()
out = sys.stdout
for row in db.execute(sql):
    out.write("|".join(str(c) for c in row) + "\n")
'''


def commands(tool, driver, catalog, sql, repeat):
    path = os.path.join(catalog, "sales.csv")
    plain = sql.replace("#", "")
    if tool == "engine":
        return [driver, "--repeat", str(repeat), catalog, sql], None
    if tool == "sqlite3":
        script = SQLITE_SETUP.format(path=path)
        if repeat > 1:
            script += ".output /dev/null\n" + (plain + ";\n") * (repeat - 1) + ".output stdout\n"
        script += plain + ";\n"
        return ["sqlite3", "-batch", "-noheader", ":memory:"], script
    return [sys.executable, "-c", PYTHON_TOOL, path, plain, str(repeat)], None


def run(tool, driver, catalog, sql, repeat):
    cmd, stdin = commands(tool, driver, catalog, sql, repeat)
    env = dict(os.environ, LC_ALL="C")
    start = time.perf_counter()
    p = subprocess.run(cmd, input=stdin, capture_output=True, text=True, env=env)
    elapsed = time.perf_counter() - start
    if p.returncode != 0 or p.stderr.strip():
        sys.exit(f"{tool} failed on {sql}: {p.stderr.strip()}")
    return elapsed, p.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("driver")
    ap.add_argument("--rows", type=int, default=100000)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    tools = ["engine", "sqlite3", "python3"]
    results = []
    with tempfile.TemporaryDirectory() as catalog:
        write_table(os.path.join(catalog, "sales.csv"), args.rows)
        for name, sql, ordered in QUERIES:
            print(f"Running {name} ...", file=sys.stderr)
            outputs = {t: run(t, args.driver, catalog, sql, 1)[1].splitlines() for t in tools}
            for peer in ("sqlite3", "python3"):
                if not outputs_agree(outputs["engine"], outputs[peer], ordered):
                    sys.exit(f"{name}: the engine and {peer} disagree")
            times = {}
            for t in tools:
                once = [run(t, args.driver, catalog, sql, 1)[0] for _ in range(args.runs)]
                many = [run(t, args.driver, catalog, sql, 11)[0] for _ in range(args.runs)]
                load = statistics.median(once)
                query = max(0.0, (statistics.median(many) - load) / 10)
                times[t] = (load, query)
            results.append((name, times))
    print()
    print(f"Text-file SQL engine on {args.rows} rows: median of {args.runs} runs, seconds; "
          "ratios are engine time / peer time.")
    head = f"{'query':<6}{'measure':<16}{'engine':>10}{'sqlite3':>10}{'python3':>10}{'/sqlite3':>10}{'/python3':>10}"
    print(head)
    for name, times in results:
        for k, measure in enumerate(("load and query", "query alone")):
            e, s, p = (times[t][k] for t in tools)
            r1 = f"{e / s:.2f}" if s > 0 else "-"
            r2 = f"{e / p:.2f}" if p > 0 else "-"
            print(f"{name:<6}{measure:<16}{e:>10.4f}{s:>10.4f}{p:>10.4f}{r1:>10}{r2:>10}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
