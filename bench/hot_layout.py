#!/usr/bin/env python3
"""How much of the hot layout a program was linked with holds: the
functions and constants its list (BUILD/src/apps/hot_sections.txt, made by
the build from a profile of a one-line script) names, and how many of those
the program defines lie together at the start of .text and of .rodata.
Whatever the list names but the layout does not hold raises the one-line
script's peak memory (bench/startup_cost.py).

    hot_layout.py PROGRAM LIST

Prints one line per section kind; exit status 1 only when the program
cannot be read, or its code is not one .text section (debuggers and
valgrind read only that one).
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


def figures(program, listing):
    """[(kind, placed, defined, listed)] for .text and .rodata: the list's
    sections of one-line-script code and data, how many of them the
    program defines, and how many of those lie in the first bytes of the
    kind (their sizes with alignment gaps, and a block of slack).  The
    second item is a fault text, or None."""
    secs = sections(program)
    if len(secs.get(".text", [])) != 1:
        return [], f"{program}: {len(secs.get('.text', []))} .text sections, not one"
    symbols = unique_symbols(program)
    rows, spans = [], {}
    for kind in (".text", ".rodata"):
        start, size = secs[kind][0]
        named, defined = set(), set()
        for line in listing:
            m = re.match(r"^\.(?:text|rodata)\.(?:startup\.)?([A-Za-z_][A-Za-z0-9_.$]*)$", line)
            if not m or not line.startswith(kind + "."):
                continue
            named.add(m.group(1))
            at = symbols.get(m.group(1))
            # (.rodata.FUNCTION holds a function's jump tables: no symbol.)
            if at and start <= at[0] < start + size:
                defined.add(m.group(1))
        span = spans[kind] = sum(symbols[name][1] + 16 for name in defined) + 64 * 1024
        inside = [name for name in defined if start <= symbols[name][0] < start + span]
        rows.append((kind, len(inside), len(defined), len(named)))
    # Every process runs the entry point: when the list names the start
    # file's code (an object file given on the link line, not an archive
    # member), it counts as one more listed code section.
    if any(re.match(r"^\.text \S*crt1\.o$", line) for line in listing):
        start, _ = secs[".text"][0]
        kind, placed, defined, named = rows[0]
        entry = entry_point(program)
        rows[0] = (kind, placed + (start <= entry < start + spans[".text"]), defined + 1, named + 1)
    return rows, None


def entry_point(program):
    out = subprocess.run(["readelf", "-hW", program], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"Entry point address:\s+0x([0-9a-f]+)", out).group(1), 16)


def main():
    program, list_path = sys.argv[1], sys.argv[2]
    # The code a one-line script runs comes first, then after a line
    # "# more" the code of the script tests: only the first part counts.
    listing, more = [], False
    with open(list_path) as f:
        for line in f:
            more = more or line.startswith("# more")
            if line.strip() and not line.startswith("#") and not (more and line.startswith(".text")):
                listing.append(line.strip())
    rows, fault = figures(program, listing)
    if fault:
        print(fault)
        return 1
    print("Hot layout of the one-line script (the build's hot_sections.txt): listed sections the program defines "
          "that lie at the start of their section.")
    print(f"{'section':<10} {'in place':>9} {'defined':>9} {'listed':>9} {'share':>7}")
    for kind, placed, defined, named in rows:
        share = f"{100.0 * placed / named:.1f}%" if named else "-"
        print(f"{kind:<10} {placed:>9} {defined:>9} {named:>9} {share:>7}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
