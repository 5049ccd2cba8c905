#!/usr/bin/python3
"""Golden results of the comparisons between the twelve numeric types.

Run once with Debian's python3 and python3-numpy; the file it writes is kept
with the tests:

  numeric_compare.csv
    type,<Type>,<hex>,<hex>,...   the sample values of a type (little-endian
                                  bytes; an Extended is its 10 bytes)
    pair,<Left>,<Right>,<codes>   one code per (left value, right value), left
                                  major: '<', '=' or '>' for the order the
                                  pair's representation gives, 'I' for "Invalid
                                  floating point operation" (a NaN), 'O' for
                                  "Floating point overflow" (a finite float x
                                  10000 beyond its format)

The oracle works on exact rationals (fractions): every value is decoded from
its bytes, brought into the pair's representation (E exact, U64 and S64 as
64-bit integers, F32/F64 rounded once to nearest even with a 24/53-bit
significand, X80 exact, C the value x 10000 against the count, C32/C64/C80
the float x 10000 rounded in its own format) and compared there.  The float
products are taken from numpy's float32, float64 and longdouble and checked
against the exact rounding.
"""
import struct
import sys
import warnings
from fractions import Fraction

import numpy as np

warnings.simplefilter("ignore")

INTS = {"UInt8": (8, False), "Int8": (8, True), "UInt16": (16, False), "Int16": (16, True),
        "UInt32": (32, False), "Int32": (32, True), "UInt64": (64, False), "Int64": (64, True)}
ORDER = ["UInt8", "Int8", "UInt16", "Int16", "UInt32", "Int32", "UInt64", "Int64",
         "Single", "Double", "Currency", "Extended"]

# The representation of each pair, rows left, columns right, in ORDER.
KEYS = """
E   E   E   E   E   E   E   E   F32 F64 C   X80
E   E   E   E   E   E   U64 E   F32 F64 C   X80
E   E   E   E   E   E   E   E   F32 F64 C   X80
E   E   E   E   E   E   U64 E   F32 F64 C   X80
E   E   E   E   E   E   E   E   F32 F64 C   X80
E   E   E   E   E   E   U64 E   F32 F64 C   X80
E   U64 E   U64 E   U64 E   S64 F32 F64 C   X80
E   E   E   E   E   E   S64 E   F32 F64 C   X80
F32 F32 F32 F32 F32 F32 F32 F32 F32 F64 C32 X80
F64 F64 F64 F64 F64 F64 F64 F64 F64 F64 C64 X80
C   C   C   C   C   C   C   C   C32 C64 C   C80
X80 X80 X80 X80 X80 X80 X80 X80 X80 X80 C80 X80
"""
KEY = {(ORDER[i], ORDER[j]): k for i, row in enumerate(KEYS.split("\n")[1:-1]) for j, k in enumerate(row.split())}

FORMATS = {"Single": (24, -126, 127), "Double": (53, -1022, 1023), "Extended": (64, -16382, 16383)}
INF = "inf"
NAN = "nan"


def floor_log2(a):
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    return e


def round_to(q, fmt):
    """Q rounded to nearest even in a binary format: a Fraction, or +-INF."""
    p, emin, emax = FORMATS[fmt]
    if q == 0:
        return Fraction(0)
    sign = -1 if q < 0 else 1
    a = abs(q)
    e = max(floor_log2(a), emin)
    quantum = Fraction(2) ** (e - p + 1)
    m = a / quantum
    n = m.numerator // m.denominator
    rest = m - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    r = n * quantum
    if r >= Fraction(2) ** (emax + 1):
        return (sign, INF)
    return sign * r


# ---- Bytes <-> exact values ------------------------------------------------

def int_bytes(t, v):
    w, _ = INTS[t]
    return (v % (1 << w)).to_bytes(w // 8, "little")


def int_value(t, b):
    w, signed = INTS[t]
    v = int.from_bytes(b, "little")
    if signed and v >> (w - 1):
        v -= 1 << w
    return v


def float_value(t, b):
    """A Fraction, (sign, INF) or NAN."""
    if t == "Extended":
        mant = int.from_bytes(b[:8], "little")
        se = int.from_bytes(b[8:10], "little")
        sign = -1 if se >> 15 else 1
        exp = se & 0x7FFF
        if exp == 0x7FFF:
            return (sign, INF) if mant == 1 << 63 else NAN
        scale = (exp if exp else 1) - 16383 - 63
        return sign * mant * Fraction(2) ** scale
    x = struct.unpack("<f" if t == "Single" else "<d", b)[0]
    if x != x:
        return NAN
    if x in (float("inf"), float("-inf")):
        return (1 if x > 0 else -1, INF)
    return Fraction(x)


def float_bytes(t, v):
    """Bytes of an exactly representable Fraction or (sign, INF)."""
    if isinstance(v, tuple):
        if t == "Extended":
            return (1 << 63).to_bytes(8, "little") + (0x7FFF | (0x8000 if v[0] < 0 else 0)).to_bytes(2, "little")
        return struct.pack("<f" if t == "Single" else "<d", v[0] * float("inf"))
    assert round_to(v, t) == v, (t, v)
    if t != "Extended":
        return struct.pack("<f" if t == "Single" else "<d", float(v))
    if v == 0:
        return bytes(10)
    sign = 0x8000 if v < 0 else 0
    a = abs(v)
    e = floor_log2(a)
    if e >= -16382:
        exp, mant = e + 16383, a / Fraction(2) ** (e - 63)
    else:
        exp, mant = 0, a / Fraction(2) ** (-16382 - 63)
    assert mant.denominator == 1
    return int(mant).to_bytes(8, "little") + (exp | sign).to_bytes(2, "little")


# ---- Sample values -----------------------------------------------------------

def int_samples(t):
    w, signed = INTS[t]
    lo, hi = (-(1 << (w - 1)), (1 << (w - 1)) - 1) if signed else (0, (1 << w) - 1)
    vals = {0, 1, -1, lo, hi, 16777217, 9007199254740993, 9223372586610589697, 4294967295}
    for k in (7, 8, 15, 16, 24, 31, 32, 53, 63):
        vals |= {1 << k, (1 << k) + 1, (1 << k) - 1, -(1 << k), -(1 << k) - 1}
    return [int_bytes(t, v) for v in sorted(v for v in vals if lo <= v <= hi)]


def nearest(t, q):
    return float_bytes(t, round_to(q, t))


def float_samples(t):
    p, emin, emax = FORMATS[t]
    tenth = Fraction(1, 10)
    big = (2 - Fraction(2) ** (1 - p)) * Fraction(2) ** emax  # largest finite
    tiny = Fraction(2) ** (emin - p + 1)  # smallest subnormal
    vals = [Fraction(0), Fraction(1), Fraction(-1), Fraction(1, 2), round_to(tenth, t), -round_to(tenth, t),
            Fraction(2) ** 24, Fraction(2) ** 24 + 2, Fraction(2) ** 31, Fraction(2) ** 32, Fraction(2) ** 53,
            Fraction(2) ** 63, -Fraction(2) ** 63, Fraction(2) ** 64, big, -big, tiny, (1, INF), (-1, INF),
            round_to(Fraction(9223372036854775807, 10000), t), round_to(big / 10000, t)]
    if t != "Single":
        vals += [round_to(round_to(tenth, "Single"), t), Fraction(2) ** 53 + 2, Fraction(2) ** 64 - 2048,
                 Fraction(4294967295), -Fraction(2) ** 63 - 2048, round_to(Fraction(10) ** 300, t)]
    else:
        vals += [Fraction(2) ** 63 + Fraction(2) ** 40, round_to(Fraction(3 * 10 ** 38), t)]
    if t == "Extended":
        vals += [round_to(tenth, "Double"), Fraction(2) ** 64 - 1, Fraction(2) ** 53 + 1,
                 -Fraction(2) ** 63 - 1, Fraction(2) ** 63 - 1, big / 2]
    out = [float_bytes(t, v) for v in vals]
    out.append(float_bytes(t, Fraction(0))[:-1] + b"\x80" if t != "Extended" else bytes(9) + b"\x80")  # -0
    # NaNs: quiet, signalling, negative quiet.
    if t == "Single":
        out += [bytes.fromhex("0000c07f"), bytes.fromhex("0100807f"), bytes.fromhex("0000c0ff")]
    elif t == "Double":
        out += [bytes.fromhex("000000000000f87f"), bytes.fromhex("010000000000f07f"),
                bytes.fromhex("000000000000f8ff")]
    else:
        out += [bytes.fromhex("00000000000000c0ff7f"), bytes.fromhex("0100000000000080ff7f"),
                bytes.fromhex("00000000000000c0ffff")]
    return out


def currency_samples():
    vals = [0, 1, -1, 1000, 5000, 10000, -10000, 2560000, 167772170000, 2**63 - 1, -2**63,
            9223372036854770000, 2**53, 10000 * 2**31, 42949672950000, -2**63 + 1]
    return [int_bytes("Int64", v) for v in vals]


def samples(t):
    if t in INTS:
        return int_samples(t)
    if t == "Currency":
        return currency_samples()
    return float_samples(t)


# ---- The oracle ------------------------------------------------------------------

class Fault(Exception):
    def __init__(self, code):
        self.code = code


def order(a, b):
    """'<', '=' or '>' of two values that are Fractions or (sign, INF)."""
    def key(v):
        return (v[0], 0) if isinstance(v, tuple) else (0, v)
    ka, kb = key(a), key(b)
    return "<" if ka < kb else ">" if ka > kb else "="


def exact(t, b):
    if t in INTS:
        return Fraction(int_value(t, b))
    if t == "Currency":
        return Fraction(int_value("Int64", b), 10000)
    v = float_value(t, b)
    if v == NAN:
        raise Fault("I")
    return v


def as_format(t, b, fmt):
    """An operand in a float format: an integer rounded once, a float widened."""
    if t in INTS:
        return round_to(Fraction(int_value(t, b)), fmt)
    return exact(t, b)


NP = {"Single": np.float32, "Double": np.float64, "Extended": np.longdouble}


def scaled(t, b):
    """C32/C64/C80: a Currency's count, or the float x 10000 in its format."""
    if t == "Currency":
        return Fraction(int_value("Int64", b))
    v = exact(t, b)
    want = v if isinstance(v, tuple) else round_to(v * 10000, t)
    # numpy's product in the float's own format must agree.
    x = np.frombuffer(b + bytes(6) if t == "Extended" else b, dtype=NP[t])[0] * NP[t](10000)
    got = float_value(t, x.tobytes()[:10] if t == "Extended" else x.tobytes())
    assert got == want, (t, b.hex(), got, want)
    if isinstance(want, tuple) and not isinstance(v, tuple):
        raise Fault("O")
    return want


def compare(lt, lb, rt, rb):
    key = KEY[(lt, rt)]
    try:
        if key == "E":
            return order(exact(lt, lb), exact(rt, rb))
        if key == "U64":
            return order(Fraction(int_value(lt, lb) % 2**64), Fraction(int_value(rt, rb) % 2**64))
        if key == "S64":
            s = lambda t, b: (int_value(t, b) + 2**63) % 2**64 - 2**63
            return order(Fraction(s(lt, lb)), Fraction(s(rt, rb)))
        if key in ("F32", "F64"):
            fmt = "Single" if key == "F32" else "Double"
            a, c = as_format(lt, lb, fmt), as_format(rt, rb, fmt)
            return order(a, c)
        if key == "X80":
            return order(exact(lt, lb), exact(rt, rb))
        if key == "C":
            return order(exact(lt, lb), exact(rt, rb))
        a = scaled(lt, lb)  # left first: its fault wins
        c = scaled(rt, rb)
        return order(a, c)
    except Fault as f:
        return f.code


def main():
    values = {t: samples(t) for t in ORDER}
    out = [f"# Written by make_compare_fixtures.py; {sum(len(v) for v in values.values())} values"]
    for t in ORDER:
        out.append(",".join(["type", t] + [b.hex() for b in values[t]]))
    for lt in ORDER:
        for rt in ORDER:
            codes = "".join(compare(lt, lb, rt, rb) for lb in values[lt] for rb in values[rt])
            out.append(f"pair,{lt},{rt},{codes}")
    path = sys.argv[1] if len(sys.argv) > 1 else "numeric_compare.csv"
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
