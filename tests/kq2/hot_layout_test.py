#!/usr/bin/env python3
"""Checks that a program was linked with the hot layout of its list
(src/apps/hot_sections.txt): its code is one .text section (debuggers and
valgrind read only that one), and the listed functions and constants it
defines lie together at the start of .text and of .rodata.  A list made
before the latest changes may name a few functions that moved to other
sections (or do not exist any more), so nine in ten must be in place.

    hot_layout_test.py PROGRAM LIST

Exit status 0 when the layout holds, 1 (with the first fault) otherwise.
"""
import re
import subprocess
import sys


def sections(program):
    out = subprocess.run(["readelf", "-SW", program], check=True, capture_output=True, text=True).stdout
    rows = {}
    for m in re.finditer(r"\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", out):
        rows.setdefault(m.group(1), []).append((int(m.group(2), 16), int(m.group(3), 16)))
    return rows


def unique_symbols(program):
    """Name -> (address, size) of the symbols nm lists once (a name two
    objects define for their own static functions could sit anywhere)."""
    out = subprocess.run(["nm", "-S", "--defined-only", program], check=True, capture_output=True,
                         text=True).stdout
    seen, twice = {}, set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4:
            at = (int(parts[0], 16), int(parts[1], 16))
            if parts[3] in seen and seen[parts[3]] != at:
                twice.add(parts[3])
            seen[parts[3]] = at
    return {name: at for name, at in seen.items() if name not in twice}


def check(program, listing):
    secs = sections(program)
    if len(secs.get(".text", [])) != 1:
        return f"{program}: {len(secs.get('.text', []))} .text sections, not one"
    symbols = unique_symbols(program)
    for kind in (".text", ".rodata"):
        start, size = secs[kind][0]
        listed = set()
        for line in listing:
            m = re.match(r"^\.(?:text|rodata)\.(?:startup\.)?([A-Za-z_][A-Za-z0-9_.$]*)$", line)
            at = symbols.get(m.group(1)) if m and line.startswith(kind + ".") else None
            # (.rodata.FUNCTION holds a function's jump tables: no symbol.)
            if at and start <= at[0] < start + size:
                listed.add(m.group(1))
        if len(listed) < 10:
            return f"{program}: only {len(listed)} listed {kind} sections found: is this the list it was linked with?"
        # The listed sections with their alignment gaps, and a block of slack.
        span = sum(symbols[name][1] + 16 for name in listed) + 64 * 1024
        inside = [name for name in listed if start <= symbols[name][0] < start + span]
        if len(inside) * 10 < len(listed) * 9:
            outside = sorted(listed - set(inside))
            return (f"{program}: {len(outside)} of {len(listed)} listed {kind} sections lie outside the first "
                    f"{span} bytes of {kind}, e.g. {outside[0]}")
        # Every process runs the entry point: when the list names the start
        # file's code (an object file given on the link line, not an archive
        # member), it lies with the rest.
        if kind == ".text" and any(re.match(r"^\.text \S*crt1\.o$", line) for line in listing):
            entry = entry_point(program)
            if not start <= entry < start + span:
                return f"{program}: the entry point {entry:#x} lies outside the first {span} bytes of .text"
    return None


def entry_point(program):
    out = subprocess.run(["readelf", "-hW", program], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"Entry point address:\s+0x([0-9a-f]+)", out).group(1), 16)


def main():
    program, list_path = sys.argv[1], sys.argv[2]
    # The code a one-line script runs comes first, then after a line
    # "# more" the code of the script tests: only the first part is checked.
    listing, more = [], False
    with open(list_path) as f:
        for line in f:
            more = more or line.startswith("# more")
            if line.strip() and not line.startswith("#") and not (more and line.startswith(".text")):
                listing.append(line.strip())
    fault = check(program, listing)
    if fault:
        print(fault)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
