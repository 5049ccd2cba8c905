#!/usr/bin/env python3
"""Writes tests/scripts/flow/for_by_value.p and its expected output.

A for loop's counter runs from its start to its limit by value, in steps of
the step, and stops at the end of its type instead of wrapping.  Each row
below is one loop: the counter, its start, "to" or "downto", the limit (a
constant, or a variable of the named type), the step (none, a constant or a
variable).  The script prints the counter's first values and the number of
passes; this program works them out with Python's integers.  Each loop gives
up after 300 passes, so one that runs on shows 301.  Run it again after
changing the table and commit both files.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT_DIR = os.path.join(HERE, "..", "scripts", "flow")

U64 = (0, 2**64 - 1)
I64 = (-2**63, 2**63 - 1)
BOOL = (0, 1)

# The counters: name -> (type, range, how a value prints).
COUNTERS = {
    "u": ("UInt64", U64, str),
    "big": ("Int64", I64, str),
    "b": ("Boolean", BOOL, lambda v: ["False", "True"][v]),
    "bb": ("ByteBool", BOOL, str),  # printed by Ord
}

# The limit and step variables: name -> type.
VARS = {"li": "Integer", "ls": "ShortInt", "l64": "Int64", "lu": "UInt64", "lb": "LongBool", "st": "Integer"}

# W, a UInt64 holding High(UInt64), stands in limits worked out from it
# (UInt64 arithmetic gives an Int64: W - 1 is a negative Int64 that a
# counter started past High(Int64) reads as 2^64 - 2).
W = ("W", "UInt64", 2**64 - 1)

# (counter, start text, start value, direction, limit text, limit value,
#  step text or None, step value, else part)
# A limit or step named in VARS is set to its value before the loop.
CASES = [
    # A UInt64 counter with a signed limit, constant or variable.
    ("u", "High(UInt64)", 2**64 - 1, "downto", "0", 0, None, 1, False),
    ("u", "2", 2, "downto", "-1", -1, None, 1, False),
    ("u", "2", 2, "downto", "li", -1, None, 1, False),
    ("u", "2", 2, "downto", "ls", -100, None, 1, False),
    ("u", "2", 2, "downto", "l64", -5, None, 1, False),
    ("u", "3", 3, "downto", "l64", 1, None, 1, False),
    ("u", "9223372036854775809", 2**63 + 1, "downto", "l64", 2**63 - 1, None, 1, False),
    ("u", "18446744073709551614", 2**64 - 2, "to", "100", 100, None, 1, False),
    ("u", "18446744073709551614", 2**64 - 2, "to", "l64", 100, None, 1, False),
    ("u", "18446744073709551613", 2**64 - 3, "to", "l64", 2**63 - 1, None, 1, False),
    ("u", "9223372036854775806", 2**63 - 2, "to", "l64", 2**63 - 1, None, 1, False),
    ("u", "0", 0, "to", "-1", -1, None, 1, True),
    ("u", "0", 0, "to", "li", -1, None, 1, True),
    ("u", "0", 0, "to", "l64", -1, None, 1, True),
    ("u", "0", 0, "to", "l64", 3, None, 1, True),
    ("u", "0", 0, "to", "ls", 2, None, 1, False),
    ("u", "10", 10, "downto", "li", -3, "4", 4, False),
    ("u", "10", 10, "downto", "-3", -3, "4", 4, False),
    ("u", "10", 10, "downto", "l64", -3, "st", 3, False),
    ("u", "0", 0, "to", "li", -1, "2", 2, False),
    ("u", "0", 0, "to", "l64", -1, "st", 2, False),
    # A UInt64 counter with a limit worked out from UInt64 values (an Int64).
    ("u", "W - 3", 2**64 - 4, "to", "W - 1", 2**64 - 2, None, 1, False),
    ("u", "W", 2**64 - 1, "downto", "W - 1", 2**64 - 2, None, 1, False),
    ("u", "W", 2**64 - 1, "downto", "High(UInt64) - 1", 2**64 - 2, None, 1, False),
    ("u", "W - 1", 2**64 - 2, "downto", "W - 1", 2**64 - 2, None, 1, False),
    ("u", "0", 0, "to", "W - W - 1", -1, None, 1, True),
    ("u", "18446744073709551610", 2**64 - 6, "to", "l64", 100, "3", 3, False),
    ("u", "18446744073709551605", 2**64 - 11, "to", "l64", -1, "st", 4, False),
    ("u", "1", 1, "to", "l64", 9, "st", 4, False),
    # An Int64 counter downto a UInt64 limit.
    ("big", "5", 5, "downto", "lu", 2**63, None, 1, True),
    ("big", "5", 5, "downto", "9223372036854775808", 2**63, None, 1, True),
    ("big", "5", 5, "downto", "lu", 2**64 - 1, None, 1, False),
    ("big", "5", 5, "downto", "lu", 3, None, 1, True),
    ("big", "-2", -2, "downto", "lu", 0, None, 1, False),
    ("big", "High(Int64)", 2**63 - 1, "downto", "lu", 2**63 - 2, None, 1, False),
    ("big", "High(Int64)", 2**63 - 1, "downto", "9223372036854775806", 2**63 - 2, None, 1, False),
    ("big", "9", 9, "downto", "lu", 2**63, "2", 2, False),
    ("big", "9", 9, "downto", "lu", 1, "4", 4, False),
    ("big", "9", 9, "downto", "lu", 1, "st", 3, False),
    ("big", "High(Int64)", 2**63 - 1, "to", "lu", 2**64 - 1, None, 1, False),
    # A Boolean counter with a step.
    ("b", "False", 0, "to", "True", 1, "1", 1, False),
    ("b", "True", 1, "downto", "False", 0, "1", 1, False),
    ("b", "False", 0, "to", "True", 1, "2", 2, False),
    ("b", "False", 0, "to", "True", 1, "st", 1, False),
    ("b", "False", 0, "to", "True", 1, "st", 3, False),
    ("b", "True", 1, "downto", "False", 0, "st", 1, False),
    ("b", "False", 0, "to", "False", 0, "1", 1, False),
    ("b", "True", 1, "to", "False", 0, "1", 1, True),
    ("b", "False", 0, "downto", "True", 1, "st", 1, True),
    ("b", "False", 0, "to", "True", 1, "-1", -1, False),
    ("b", "True", 1, "downto", "False", 0, "-2", -2, False),
    ("b", "False", 0, "to", "True", 1, "st", -1, False),
    ("b", "False", 0, "to", "lb", 1, "1", 1, False),
    ("b", "False", 0, "to", "lb", 1, "st", 1, False),
    ("b", "False", 0, "to", "LongBool(True)", 1, "1", 1, False),
    ("bb", "False", 0, "to", "True", 1, "1", 1, False),
]

CAP = 300


def passes(lo, hi, start, down, limit, step):
    """The counter's values, by value, up to CAP + 1 passes."""
    out = []
    v = start
    while lo <= v <= hi and (v >= limit if down else v <= limit):
        out.append(v)
        if len(out) > CAP:
            break
        v = v - step if down else v + step
    return out


def var_value(name, value):
    if VARS[name] == "LongBool":
        return "True" if value else "False"
    return str(value)


def main():
    lines = []
    expected = []
    for (ctr, start, sv, direction, limit, lv, step, stv, with_else) in CASES:
        ctype, (lo, hi), show = COUNTERS[ctr]
        sets = []
        if limit in VARS:
            sets.append(f"{limit} := {var_value(limit, lv)};")
        if step in VARS:
            sets.append(f"{step} := {stv};")
        head = f"for {ctr} := {start} {direction} {limit}" + (f" step {step}" if step else "")
        title = head.replace("'", "''")
        if limit in VARS or step in VARS:
            title += " (" + ", ".join(s.rstrip(";") for s in sets) + ")"
        value = f"Ord({ctr})" if ctr == "bb" else ctr
        body = f"begin Inc(n); if n <= 4 then Write(' ', {value}); if n > {CAP} then break; end"
        els = " else Write(' (else)')" if with_else else ""
        lines.append(f"  n := 0; Write('{title}:');")
        if sets:
            lines.append("  " + " ".join(sets))
        lines.append(f"  {head} do {body}{els};")
        lines.append("  WriteLn(' -> ', n, ' passes');")
        # A negative 64-bit signed limit (an Int64 variable, a constant or
        # arithmetic) of a UInt64 counter started past High(Int64) is a
        # UInt64 value that arithmetic typed as Int64: it counts by its bits.
        wide = limit not in VARS or VARS[limit] == "Int64"
        if ctr == "u" and wide and lv < 0 and sv > I64[1]:
            lv += 2**64
        vals = passes(lo, hi, sv, direction == "downto", lv, stv)
        text = f"{head}"
        if limit in VARS or step in VARS:
            text += " (" + ", ".join(s.rstrip(";") for s in sets) + ")"
        shown = "".join(" " + show(v) for v in vals[:4])
        if with_else and not vals:
            shown += " (else)"
        expected.append(f"{text}:{shown} -> {len(vals)} passes")

    used = {c[0] for c in CASES} | {c[4] for c in CASES} | {c[6] for c in CASES}
    decl = [f"{k}: {t};" for k, (t, _, _) in COUNTERS.items() if k in used] + ["n: Integer;"]
    decl += [f"{k}: {t};" for k, t in VARS.items() if k in used]
    uses_w = any(W[0] in c[1] or W[0] in c[4] for c in CASES)
    if uses_w:
        decl.append(f"{W[0]}: {W[1]};")
        lines.insert(0, f"  {W[0]} := {W[2]};")
    with open(os.path.join(OUT_DIR, "for_by_value.p"), "w") as p:
        p.write("{ For loops with a UInt64 counter or limit, and stepped Boolean loops:\n"
                "  the counter runs from its start to its limit by value and stops at\n"
                "  the end of its type.  Written, with the expected output, by\n"
                "  tests/tools/for_by_value_table.py (Python's integers). }\n")
        p.write("var\n")
        for d in decl:
            p.write(f"  {d}\n")
        p.write("begin\n")
        for line in lines:
            p.write(line + "\n")
        p.write("end.\n")
    with open(os.path.join(OUT_DIR, "for_by_value.out"), "w") as out:
        for line in expected:
            out.write(line + "\n")


if __name__ == "__main__":
    main()
