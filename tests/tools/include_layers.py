#!/usr/bin/env python3
"""Checks the include graph of src/ against the layers of the tree.

Every source file belongs to the layer of its folder (src/engine/<part> is a
layer of its own).  A quoted include by path ("net/socket.h") names the layer
it reaches; each layer may reach only the layers listed below it here.  A
file that includes a layer above its own is reported with the line, and the
run fails.

    include_layers.py SRC_DIR       check the tree
    include_layers.py --self-test   check the checker on a table of cases
"""

import os
import re
import sys

_ENGINE = ["engine/base", "engine/eval", "engine/vm", "engine/types", "engine/tree", "engine/compiler"]
_LIBRARIES = ["net", "documents", "xbase", "data", "sql"]


def _allowed():
    allowed = {"rtl": set(), "util": {"rtl"}}
    below = {"rtl", "util"}
    for part in _ENGINE:
        allowed[part] = set(below)
        below.add(part)
    # The libraries beside the engine never include it; data sits under the
    # readers and writers that produce or fill data sets.
    allowed["data"] = {"rtl", "util"}
    allowed["net"] = {"rtl", "util"}
    for lib in ("documents", "xbase", "sql"):
        allowed[lib] = {"rtl", "util", "data"}
    allowed["units"] = {"rtl", "util", *_ENGINE, *_LIBRARIES}
    allowed["host"] = allowed["units"] | {"units"}
    allowed["apps"] = allowed["host"] | {"host"}
    return allowed


ALLOWED = _allowed()
_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    """The layer of a path relative to src/, or None for a file at the top."""
    parts = path.split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "engine":
        return "engine/" + parts[1] if len(parts) > 2 else None
    return parts[0]


def violations(path, text):
    """(line, included path) of every include in TEXT that PATH may not make."""
    own = layer_of(path)
    if own is None or own not in ALLOWED:
        return [(0, f"unknown layer {own!r}")] if own is not None else []
    found = []
    for m in _INCLUDE.finditer(text):
        target = layer_of(m.group(1))
        if target is None or target == own:
            continue  # a header beside the file, or the file's own layer
        if target not in ALLOWED or target not in ALLOWED[own]:
            found.append((text.count("\n", 0, m.start()) + 1, m.group(1)))
    return found


def check_tree(src):
    bad = 0
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".inc", ".def")):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            with open(full, encoding="utf-8", errors="replace") as f:
                for line, inc in violations(rel, f.read()):
                    print(f"{rel}:{line}: {layer_of(rel)} may not include {inc}")
                    bad += 1
    return bad


def self_test():
    cases = [
        # (file, include, allowed?)
        ("rtl/console.cpp", "rtl/cp437.h", True),
        ("rtl/console.cpp", "util/cp437.h", False),
        ("util/logging.cpp", "rtl/format.h", True),
        ("engine/vm/interpreter.cpp", "engine/eval/eval_grid.h", True),
        ("engine/eval/eval_grid.cpp", "engine/vm/opcodes.h", False),
        ("engine/base/tokens.h", "engine/compiler/compiler.h", False),
        ("net/socket.cpp", "engine/base/types.h", False),
        ("xbase/dbf_table.cpp", "data/dataset.h", True),
        ("data/dataset.cpp", "xbase/dbf_table.h", False),
        ("documents/export/xls_writer.cpp", "data/dataset.h", True),
        ("documents/jam/jam_base.cpp", "engine/base/types.h", False),
        ("units/strings_unit.cpp", "engine/compiler/unit_declarations.h", True),
        ("units/strings_unit.cpp", "host/unit_loader.h", False),
        ("host/unit_loader.cpp", "units/strings_unit.h", True),
        ("apps/kq2.cpp", "host/kq2_program.h", True),
        ("sql/text_engine.cpp", "units/db_unit.h", False),
    ]
    failed = 0
    for path, inc, ok in cases:
        got = not violations(path, f'#include "{inc}"\n')
        if got != ok:
            print(f"self-test: {path} including {inc}: expected {'allowed' if ok else 'refused'}")
            failed += 1
    return failed


def main(argv):
    if argv[1:] == ["--self-test"]:
        return 1 if self_test() else 0
    if len(argv) != 2:
        print(__doc__)
        return 2
    if self_test():
        return 1
    bad = check_tree(argv[1])
    if bad:
        print(f"{bad} include(s) reach a layer above their own")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
