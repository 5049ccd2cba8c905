#!/usr/bin/env python3
"""Differential test of the text-file SQL engine against SQLite.

Runs the same statements over the same two ';'-separated tables through
tests/tools/sql_driver (the engine) and through the sqlite3 shell (typed
tables filled by .import), and compares the outputs: two cells agree when
their texts are equal or when both read whole as numbers that agree within
a relative 1e-9.  Statements with ORDER BY (always a total order here) are
compared row by row; the others as sorted lists of rows.

    diff_sqlite.py SQL_DRIVER FIXTURE_FOLDER [--seed N] [--count N]

Fixed cases come first, then COUNT generated ones from a grammar on which
both engines agree: every operand of AND, OR and NOT is parenthesised (the
engine's precedence is not SQL's), no division, no negative literal, no "_"
in a pattern, no comparison of two numeric columns or of a text with a
number, aggregates only with a GROUP BY on an output column.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

FIXED = [
    ("SELECT * FROM sales", None),
    ("SELECT id, item FROM sales WHERE qty > 5", None),
    ("SELECT id FROM sales WHERE city = 'Oslo' AND qty >= 3", None),
    ("SELECT id FROM sales WHERE (city = 'Oslo' OR city = 'Rome') AND price < 10", None),
    ("SELECT id, qty * price AS total FROM sales WHERE qty * price > 100", None),
    ("SELECT id FROM sales WHERE item LIKE 'ma%' OR item LIKE '%er'", None),
    ("SELECT id FROM sales WHERE id IN (3, 5, 8, 40)", None),
    ("SELECT id FROM sales WHERE NOT (city = 'Oslo')", None),
    ("SELECT id, price FROM sales ORDER BY #price DESC, #id", None),
    ("SELECT id, item FROM sales ORDER BY item, #id", None),
    ("SELECT city, count(*) AS n, sum(qty) AS s, min(price) AS lo, max(price) AS hi FROM sales GROUP BY city", None),
    ("SELECT city, avg(price) AS a FROM sales WHERE qty > 0 GROUP BY city ORDER BY city", None),
    ("SELECT city, count(*) AS n, sum(qty) AS s FROM sales GROUP BY city HAVING n > 1 AND s > 20", None),
    ("SELECT city, sum(qty) AS s FROM sales GROUP BY city ORDER BY #s DESC, city", None),
    ("SELECT count(*) AS n, sum(qty) AS s FROM sales WHERE city = 'Lyon'", None),
    ("SELECT s.id, c.country FROM sales s, cities c WHERE s.city = c.city ORDER BY #s.id", None),
    ("SELECT c.country, count(*) AS n FROM sales s, cities c WHERE s.city = c.city GROUP BY c.country", None),
    ("SELECT x.city, y.city FROM cities x, cities y WHERE x.country = y.country AND x.city < y.city", None),
    ("SELECT id FROM sales WHERE city IN (select city FROM cities WHERE country = 'Norway')", None),
    ("SELECT id FROM sales WHERE city IN (SELECT city FROM cities WHERE country = 'Norway')", None),
    ("SELECT id, upper(item) AS u, length(item) AS n FROM sales WHERE left(item, 1) = 'm'",
     "SELECT id, upper(item) AS u, length(item) AS n FROM sales WHERE substr(item, 1, 1) = 'm'"),
    ("SELECT id FROM sales WHERE day >= '2024-02-01' AND day < '2024-03-01'", None),
]

SQLITE_SETUP = """CREATE TABLE sales(id INTEGER, city TEXT, item TEXT, qty INTEGER, price REAL, day TEXT);
CREATE TABLE cities(city TEXT, country TEXT, pop INTEGER);
.mode csv
.separator ";"
.import --skip 1 {sales} sales
.import --skip 1 {cities} cities
PRAGMA case_sensitive_like = ON;
.mode list
.separator "|"
"""

END = "#END"


# ---- generated statements ------------------------------------------------------------

CITIES = ["Oslo", "Bergen", "Rome", "Milan", "Lyon", "Paris"]
ITEM_PARTS = ["ma", "er", "a", "p", "br", "ter", "at", "o", "ch"]


class Generator:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def term(self, p):
        r = self.r
        kind = r.choice(["qty", "id", "price", "city", "item", "day", "in_id", "in_qty", "in_city"])
        if kind in ("qty", "id"):
            op = r.choice(["=", "<>", "<", "<=", ">", ">="])
            hi = 20 if kind == "qty" else 40
            return f"{p}{kind} {op} {r.randint(0, hi)}"
        if kind == "price":
            op = r.choice(["<", "<=", ">", ">="])
            return f"{p}price {op} {r.randint(0, 99)}.{r.randint(0, 99):02d}".rstrip("0").rstrip(".")
        if kind == "city":
            return f"{p}city {r.choice(['=', '<>'])} '{r.choice(CITIES)}'"
        if kind == "item":
            part = r.choice(ITEM_PARTS)
            return f"{p}item LIKE '{part}%'" if r.random() < 0.5 else f"{p}item LIKE '%{part}'"
        if kind == "day":
            return f"{p}day {r.choice(['<', '>=', '>'])} '2024-{r.randint(1, 12):02d}-{r.randint(1, 28):02d}'"
        if kind == "in_id":
            return f"{p}id IN ({', '.join(str(r.randint(1, 40)) for _ in range(r.randint(1, 5)))})"
        if kind == "in_qty":
            return f"{p}qty IN ({', '.join(str(r.randint(0, 20)) for _ in range(r.randint(1, 4)))})"
        return f"{p}city IN ({', '.join(repr(c) for c in r.sample(CITIES, r.randint(1, 3)))})"

    def condition(self, p, depth=0):
        r = self.r
        roll = r.random()
        if depth >= 2 or roll < 0.4:
            return self.term(p)
        if roll < 0.55:
            return f"NOT ({self.condition(p, depth + 1)})"
        op = r.choice(["AND", "OR"])
        return f"({self.condition(p, depth + 1)}) {op} ({self.condition(p, depth + 1)})"

    def statement(self):
        r = self.r
        shape = r.choice(["plain", "plain", "group", "join", "joingroup"])
        if shape == "plain":
            cols = r.sample(["id", "city", "item", "qty", "price", "day"], r.randint(1, 3))
            out = list(cols)
            if r.random() < 0.4:
                num = r.choice(["qty", "price"])
                out.append(f"{num} * {r.randint(1, 9)} AS x")
            where = f" WHERE {self.condition('')}" if r.random() < 0.85 else ""
            order = ""
            if r.random() < 0.5:
                key = r.choice(["qty", "price", "city", "item", "day"])
                mark = "#" if key in ("qty", "price") else ""
                order = f" ORDER BY {mark}{key}{r.choice(['', ' DESC'])}, #id"
                if "id" not in out:
                    out.insert(0, "id")
                if key not in out:
                    out.append(key)
            return f"SELECT {', '.join(out)} FROM sales{where}{order}"
        if shape == "group":
            key = r.choice(["city", "item"])
            aggs = ["count(*) AS n"]
            for name in r.sample(["sum", "min", "max", "avg"], r.randint(1, 2)):
                aggs.append(f"{name}({r.choice(['qty', 'price'])}) AS {name[0]}{name[1]}")
            where = f" WHERE {self.condition('')}" if r.random() < 0.6 else ""
            having = f" HAVING n > {r.randint(0, 4)}" if r.random() < 0.4 else ""
            order = f" ORDER BY {key}" if r.random() < 0.5 else ""
            return f"SELECT {key}, {', '.join(aggs)} FROM sales{where} GROUP BY {key}{having}{order}"
        if shape == "join":
            cols = ["s.id", r.choice(["c.country", "c.pop", "s.item", "s.qty"])]
            where = f" WHERE (s.city = c.city) AND ({self.condition('s.')})"
            order = " ORDER BY #s.id" if r.random() < 0.5 else ""
            return f"SELECT {', '.join(cols)} FROM sales s, cities c{where}{order}"
        where = f" WHERE (s.city = c.city) AND ({self.condition('s.')})" if r.random() < 0.5 else \
            " WHERE s.city = c.city"
        return f"SELECT c.country, count(*) AS n, sum(s.qty) AS t FROM sales s, cities c{where} GROUP BY c.country"


# ---- running both sides ----------------------------------------------------------------

def split_outputs(text):
    chunks, cur = [], []
    for line in text.split("\n"):
        if line == END:
            chunks.append(cur)
            cur = []
        elif line != "" or cur:
            cur.append(line)
    return [[l for l in c if l != ""] for c in chunks]


def run_engine(driver, catalog, statements):
    env = dict(os.environ, LC_ALL="C")
    p = subprocess.run([driver, "--batch", catalog], input="\n".join(statements) + "\n", env=env,
                       capture_output=True, text=True, timeout=300)
    if p.returncode != 0:
        sys.exit(f"sql_driver failed ({p.returncode}): {p.stderr}")
    return split_outputs(p.stdout)


def run_sqlite(catalog, statements):
    script = SQLITE_SETUP.format(sales=os.path.join(catalog, "sales.csv"), cities=os.path.join(catalog, "cities.csv"))
    for s in statements:
        script += s + ";\nSELECT '" + END + "';\n"
    env = dict(os.environ, LC_ALL="C")
    p = subprocess.run(["sqlite3", "-batch", "-noheader", ":memory:"], input=script, env=env, capture_output=True,
                       text=True, timeout=300)
    if p.stderr.strip():
        sys.exit(f"sqlite3 reported: {p.stderr}")
    return split_outputs(p.stdout)


# ---- comparing ------------------------------------------------------------------------

def as_number(text):
    try:
        return float(text)
    except ValueError:
        return None


def cells_agree(a, b):
    if a == b:
        return True
    x, y = as_number(a), as_number(b)
    if x is None or y is None:
        return False
    return abs(x - y) <= 1e-9 * max(abs(x), abs(y), 1e-300)


def sort_key(row):
    out = []
    for cell in row.split("|"):
        n = as_number(cell)
        out.append((0, f"{n:.9g}", "") if n is not None else (1, "", cell))
    return out


def outputs_agree(engine_rows, sqlite_rows, ordered):
    if len(engine_rows) != len(sqlite_rows):
        return False
    if not ordered:
        engine_rows = sorted(engine_rows, key=sort_key)
        sqlite_rows = sorted(sqlite_rows, key=sort_key)
    for a, b in zip(engine_rows, sqlite_rows):
        ca, cb = a.split("|"), b.split("|")
        if len(ca) != len(cb) or not all(cells_agree(x, y) for x, y in zip(ca, cb)):
            return False
    return True


def self_test():
    assert outputs_agree(["1|2.5", "2|x"], ["2|x", "1|2.50000000000001"], False)
    assert not outputs_agree(["1|2.5", "2|x"], ["1|2.5"], False), "a missing row went unnoticed"
    assert not outputs_agree(["1|2.5"], ["1|2.5001"], False), "a cell beyond the tolerance went unnoticed"
    assert not outputs_agree(["1", "2"], ["2", "1"], True), "an ordered difference went unnoticed"
    assert outputs_agree(["10"], ["10.0"], True)


def driver_test(driver, catalog):
    """The driver's own contract: rows, header, repeat, result numbers and
    the exit codes of a failure and of an exception."""
    env = dict(os.environ, LC_ALL="C")

    def run(*args):
        return subprocess.run([driver, *args], capture_output=True, text=True, env=env, timeout=60)

    with open(os.path.join(catalog, "short.csv"), "w") as f:
        f.write("a;b\n1\n")
    p = run("--header", "--repeat", "3", catalog, "SELECT city, country FROM cities WHERE pop > 2000000")
    assert p.returncode == 0 and p.stdout == "city|country\nRome|Italy\nParis|France\n", p
    p = run(catalog, "CREATE TABLE n (a)")
    assert p.returncode == 0 and p.stdout == "-1\n", p
    p = run(catalog, "SELECT a FROM nosuch")
    assert p.returncode == 1 and p.stderr == "SELECT: can not find table nosuch\n", p
    p = run(catalog, "SELECT b FROM short")
    assert p.returncode == 2 and p.stderr == "fieldcount:1\n", p
    p = run("/no/such/folder", "SELECT 1 FROM t")
    assert p.returncode == 1 and "does not exist" in p.stderr, p
    os.remove(os.path.join(catalog, "short.csv"))
    os.remove(os.path.join(catalog, "n.csv"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("driver")
    ap.add_argument("fixtures")
    ap.add_argument("--seed", type=int, default=1537)
    ap.add_argument("--count", type=int, default=300)
    args = ap.parse_args()
    self_test()
    if not shutil.which("sqlite3"):
        sys.exit("sqlite3 is needed (Debian package sqlite3)")

    gen = Generator(args.seed)
    cases = [(e, s or e) for e, s in FIXED] + [(s, s) for s in (gen.statement() for _ in range(args.count))]
    with tempfile.TemporaryDirectory() as catalog:
        for name in ("sales.csv", "cities.csv"):
            shutil.copy(os.path.join(args.fixtures, name), catalog)
        driver_test(args.driver, catalog)
        engine_out = run_engine(args.driver, catalog, [e for e, _ in cases])
        sqlite_out = run_sqlite(catalog, [s.replace("#", "") for _, s in cases])
    if len(engine_out) != len(cases) or len(sqlite_out) != len(cases):
        sys.exit(f"expected {len(cases)} outputs, got {len(engine_out)} (engine) and {len(sqlite_out)} (sqlite3)")
    failures = 0
    for i, ((engine_sql, sqlite_sql), a, b) in enumerate(zip(cases, engine_out, sqlite_out)):
        ordered = "ORDER BY" in engine_sql.upper()
        if not outputs_agree(a, b, ordered):
            failures += 1
            where = f"fixed case {i + 1}" if i < len(FIXED) else f"generated case {i - len(FIXED) + 1} of seed {args.seed}"
            print(f"DIFFERENCE in {where}:\n  engine: {engine_sql}\n  sqlite: {sqlite_sql}")
            print("  engine output:\n    " + "\n    ".join(a))
            print("  sqlite3 output:\n    " + "\n    ".join(b))
    nonempty = sum(1 for a in engine_out if a)
    print(f"{len(cases)} statements compared ({nonempty} with rows), {failures} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
