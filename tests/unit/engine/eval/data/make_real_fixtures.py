#!/usr/bin/python3
"""Golden values for the real-domain procedures of the evaluation grid.

Run once with Debian's python3 and python3-numpy (numpy's longdouble is the
x87 80-bit format on x86-64); the CSV files it writes are kept with the tests:

  real_arith.csv   op, left type, left bytes, right type, right bytes,
                   result type, result bytes or the error message
  real_assign.csv  destination type, source type, source bytes, result bytes or error

Bytes are little-endian hex; an Extended is its 10 significant bytes.
"""
import csv
import random
import sys
import warnings

import numpy as np

warnings.simplefilter("ignore")
rng = random.Random(20240611)

INTS = {"UInt8": (8, False), "Int8": (8, True), "UInt16": (16, False), "Int16": (16, True),
        "UInt32": (32, False), "Int32": (32, True), "UInt64": (64, False), "Int64": (64, True)}
REALS = ["Currency", "Single", "Double", "Extended"]
TYPES = list(INTS) + REALS
LD = np.longdouble
INVALID, ZERODIV, OVERFLOW = "Invalid floating point operation", "Division by zero", "Floating point overflow"


class Fault(Exception):
    pass


def int_value(t, bits):
    w, signed = INTS[t]
    bits &= (1 << w) - 1
    if signed and bits >> (w - 1):
        bits -= 1 << w
    return bits


def to_bytes(t, v):
    if t in INTS:
        w, _ = INTS[t]
        return (v & ((1 << w) - 1)).to_bytes(w // 8, "little")
    if t == "Currency":
        return (v & ((1 << 64) - 1)).to_bytes(8, "little")
    if t == "Single":
        return np.float32(v).tobytes()
    if t == "Double":
        return np.float64(v).tobytes()
    return LD(v).tobytes()[:10]


def sample(t):
    if t in INTS:
        w, _ = INTS[t]
        choice = rng.random()
        if choice < 0.3:
            bits = rng.getrandbits(w)
        elif choice < 0.6:
            bits = rng.randrange(0, 200)
        else:
            bits = (1 << w) - rng.randrange(1, 200)  # near the top: large unsigned or small negative
        return int_value(t, bits)
    if t == "Currency":
        return rng.choice([rng.randrange(-10**9, 10**9), rng.randrange(-10**15, 10**15),
                           rng.randrange(-100, 100) * 10000, rng.randrange(-2**63, 2**63)])
    mag = 10.0 ** rng.uniform(-6, 9) if rng.random() < 0.8 else 10.0 ** rng.uniform(-40, 40)
    v = rng.choice([-1, 1]) * mag
    if rng.random() < 0.2:
        v = float(rng.randrange(-1000, 1000))
    if t == "Single":
        return np.float32(v)
    if t == "Double":
        return np.float64(v)
    return LD(v) * LD(1 + rng.random() * 2**-40)  # a value with a full 64-bit significand


def check(r, *operands):
    if np.isnan(r):
        raise Fault(INVALID)
    if np.isinf(r) and all(np.isfinite(o) for o in operands):
        raise Fault(OVERFLOW)
    return r


def checked_div(a, b):
    if b == 0:
        if a == 0 or np.isnan(a):
            raise Fault(INVALID)
        if np.isfinite(a):
            raise Fault(ZERODIV)
    return check(a / b, a, b)


def to_float(D, t, v):
    """An operand in float type D (np.float32, np.float64, np.longdouble)."""
    if t in INTS:
        if t == "UInt64":
            if D is LD:
                return LD(v)
            f = D(np.int64(v - (1 << 64) if v >> 63 else v))
            return D(f + D(2.0**64)) if v >> 63 else f
        return D(np.int64(v))
    if t == "Single":
        return D(np.float32(v))
    if t == "Double":
        return D(np.float64(v))
    return D(v)


def scaled(t, v):
    """Operand of the Currency domain: value x 10000 in extended precision."""
    if t == "Currency":
        return LD(v)
    if t in INTS:
        return LD(v) * LD(10000)
    if t == "Single":
        return LD(check(np.float32(v) * np.float32(10000), np.float32(v)))
    if t == "Double":
        return LD(check(np.float64(v) * np.float64(10000), np.float64(v)))
    return LD(check(LD(v) * LD(10000), LD(v)))


def round_count(s):
    if not np.isfinite(s):
        raise Fault(INVALID)
    r = np.rint(s)  # nearest, ties to even
    if not (-LD(2.0**63) <= r < LD(2.0**63)):
        raise Fault(INVALID)
    return int(r)


def domain(l, r):
    for t in ("Currency", "Extended", "Double", "Single"):
        if t in (l, r):
            return t
    return None


def arith(op, lt, lv, rt, rv):
    d = domain(lt, rt)
    if d is None:  # two integers, "/" only
        a, b = to_float(np.float64, lt, lv), to_float(np.float64, rt, rv)
        return "Extended", LD(checked_div(a, b))
    if d == "Currency":
        a, b = scaled(lt, lv), scaled(rt, rv)
        if op == "+":
            s = check(a + b, a, b)
        elif op == "-":
            s = check(a - b, a, b)
        elif op == "*":
            s = check(a * b, a, b) / LD(10000)
        else:
            s = check(checked_div(a, b) * LD(10000))
        return "Currency", round_count(s)
    D = {"Single": np.float32, "Double": np.float64, "Extended": LD}[d]
    a, b = to_float(D, lt, lv), to_float(D, rt, rv)
    if op == "+":
        return d, check(a + b, a, b)
    if op == "-":
        return d, check(a - b, a, b)
    if op == "*":
        return d, check(a * b, a, b)
    return d, checked_div(a, b)


def real_assign(dt, st, v):
    if dt == st:
        return v
    if dt == "Currency":
        return round_count(scaled(st, v))
    if st == "Currency":
        x = LD(v) / LD(10000)
        return {"Single": np.float32, "Double": np.float64, "Extended": LD}[dt](x)
    D = {"Single": np.float32, "Double": np.float64, "Extended": LD}[dt]
    if st in ("Double", "Extended", "Single") and dt != "Extended":
        x = D(LD(v) if st == "Extended" else v)
        if np.isinf(x) and np.isfinite(v):
            raise Fault(OVERFLOW)
        return x
    return to_float(D, st, v)


def main(folder):
    with open(f"{folder}/real_arith.csv", "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        for op in "+-*/":
            for lt in TYPES:
                for rt in TYPES:
                    if domain(lt, rt) is None and op != "/":
                        continue
                    for _ in range(2):
                        lv, rv = sample(lt), sample(rt)
                        try:
                            res, value = arith(op, lt, lv, rt, rv)
                            out = to_bytes(res, value).hex()
                        except Fault as e:
                            res, out = domain(lt, rt) or "Extended", str(e)
                        w.writerow([op, lt, to_bytes(lt, lv).hex(), rt, to_bytes(rt, rv).hex(), res, out])
    with open(f"{folder}/real_assign.csv", "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        for dt in REALS:
            for st in TYPES:
                for _ in range(4):
                    v = sample(st)
                    try:
                        out = to_bytes(dt, real_assign(dt, st, v)).hex()
                    except Fault as e:
                        out = str(e)
                    w.writerow([dt, st, to_bytes(st, v).hex(), out])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
