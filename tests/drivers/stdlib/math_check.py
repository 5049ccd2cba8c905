#!/usr/bin/env python3
"""The math unit against python3-mpmath.

  math_check.py KQ2 constants   the 10 bytes of every Extended constant
  math_check.py KQ2 functions   library mathematics within 2 units in the last place

kq2 runs a script generated here that prints HexDump of Extended variables.
"""
import os
import subprocess
import sys
import tempfile

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import math_constants as mc  # noqa: E402

ENV = dict(os.environ, LC_ALL="C", TZ="UTC")
pi, e = mc.pi, mc.e

# (script expression, exact value)
FUNCTIONS = [
    ("Sin(PiOn2)", None),
    ("Cos(0)", 1), ("Tan(PiOn4)", None), ("Cotan(PiOn4)", None), ("Secant(0)", 1), ("Cosecant(PiOn2)", None),
    ("ArcTan(1)", pi / 4), ("ArcTan2(1, 0)", pi / 2), ("ArcTan2(0, -1)", pi), ("ArcSin(1)", pi / 2), ("ArcCos(1)", 0),
    ("Exp(1)", e), ("Ln(MathE)", None), ("Log10(1000)", 3), ("Log2(8)", 3), ("LogN(2, 8)", 3), ("LnXp1(0)", 0),
    ("Power(2, 10)", 1024), ("Power(2, 0.5)", mp.sqrt(2)), ("IntPower(2, -1)", mc.S("0.5")), ("LdExp(1.5, 3)", 12),
    ("Hypotenuse(3, 4)", 5), ("CosH(0)", 1), ("TanH(0)", 0), ("ArcCosH(1)", 0), ("ArcSinH(0)", 0), ("ArcTanH(0)", 0),
    ("Sqrt(2)", mp.sqrt(2)), ("Exp(-2)", mp.exp(-2)), ("Ln(10)", mp.log(10)), ("Sin(1)", mp.sin(1)),
    ("Cos(1)", mp.cos(1)), ("ArcTan(0.5)", mp.atan(mc.S("0.5"))), ("CosH(2)", mp.cosh(2)), ("Log2(3)", mp.log(3, 2)),
    ("RadToDeg(Pi)", 180), ("DegToGrad(90)", 100), ("GradToDeg(100)", 90), ("CycleToRad(1)", 2 * pi),
    ("CircleArea(2)", 4 * pi), ("FahrenheitCelsius(212)", 100), ("CelsiusFahrenheit(100)", 212),
]


def value_of(bits_hex):
    raw = bytes.fromhex(bits_hex)
    sig = int.from_bytes(raw[:8], "little")
    se = int.from_bytes(raw[8:], "little")
    sign, exp = se >> 15, se & 0x7FFF
    if exp == 0 and sig == 0:
        return mp.mpf(0)
    v = mp.mpf(sig) * mp.mpf(2) ** (exp - 16383 - 63)
    return -v if sign else v


def ulp_of(v):
    if v == 0:
        return mp.mpf(2) ** -16445
    m, ex = mp.frexp(abs(v))
    return mp.mpf(2) ** (ex - 64)


def run(kq2, lines):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "check.p")
        with open(src, "w") as f:
            f.write("uses math, strings;\nvar x: Extended;\nbegin\n" + "".join(lines) + "end.\n")
        r = subprocess.run([kq2, "check.p"], cwd=tmp, capture_output=True, text=True, env=ENV, timeout=120)
    if r.returncode != 0:
        sys.exit("kq2 failed (%d): %s %s" % (r.returncode, r.stdout, r.stderr))
    return r.stdout.splitlines()


def constants(kq2):
    names = [n for n, _ in mc.CONSTANTS]
    got = run(kq2, ["  x := %s; WriteLn('%s ', HexDump(x, 10));\n" % (n, n) for n in names])
    want = ["%s %s" % (n, mc.hexbytes(v)) for n, v in mc.CONSTANTS]
    bad = [(g, w) for g, w in zip(got, want) if g != w]
    for g, w in bad:
        print("got      %s\nexpected %s" % (g, w))
    if bad or len(got) != len(want):
        sys.exit("constants: %d differ, %d lines for %d" % (len(bad), len(got), len(want)))
    print("constants: %d agree" % len(want))


def functions(kq2):
    exact = {}
    consts = {n: value_of(mc.hexbytes(v)) for n, v in mc.CONSTANTS if v not in (None, "inf", "-inf")}
    # Values of the constants as stored, so that the functions see the same arguments.
    exact["Tan(PiOn4)"] = mp.tan(consts["PiOn4"])
    exact["Cotan(PiOn4)"] = 1 / mp.tan(consts["PiOn4"])
    exact["Cosecant(PiOn2)"] = 1 / mp.sin(consts["PiOn2"])
    exact["Ln(MathE)"] = mp.log(consts["MathE"])
    exact["Sin(PiOn2)"] = mp.sin(consts["PiOn2"])
    rows = [(expr, exact.get(expr) if v is None else v) for expr, v in FUNCTIONS]
    got = run(kq2, ["  x := %s; WriteLn(HexDump(x, 10));\n" % expr for expr, _ in rows])
    if len(got) != len(rows):
        sys.exit("functions: %d lines for %d" % (len(got), len(rows)))
    bad = 0
    for (expr, want), line in zip(rows, got):
        v = value_of(line.strip())
        err = abs(v - mp.mpf(want)) / ulp_of(mp.mpf(want))
        if err > 2:
            print("%s = %s, expected %s (%s ulp)" % (expr, mp.nstr(v, 22), mp.nstr(mp.mpf(want), 22), mp.nstr(err, 3)))
            bad += 1
    if bad:
        sys.exit("functions: %d of %d outside 2 ulp" % (bad, len(rows)))
    print("functions: %d within 2 ulp" % len(rows))


if __name__ == "__main__":
    {"constants": constants, "functions": functions}[sys.argv[2]](sys.argv[1])
