#!/usr/bin/env python3
"""The math unit's Extended constants, computed with mpmath.

Each value is the exact value of its formula (or the bare decimal where the
unit keeps one) rounded to nearest at 64 significant bits, printed as
"Name HEX" with HEX the 10 bytes of the x87 format in memory order (what
HexDump of a variable holding it gives).  With --cpp the values are printed
as C++ hexadecimal-float literals instead.
"""
import sys
import mpmath as mp

mp.mp.prec = 300
pi, e = mp.pi, mp.e
S = mp.mpf

CONSTANTS = [
    ("NaN", None), ("Infinity", "inf"), ("NegInfinity", "-inf"),
    ("Pi", pi),
    ("Sqrt2", mp.sqrt(2)), ("Sqrt3", mp.sqrt(3)), ("Sqrt5", mp.sqrt(5)), ("Sqrt7", mp.sqrt(7)),
    ("Sqrt10", mp.sqrt(10)),
    ("SqrtPi", mp.sqrt(pi)), ("Sqrt2Pi", mp.sqrt(2 * pi)), ("LnSqrt2Pi", mp.log(mp.sqrt(2 * pi))),
    ("RadPerDeg", pi / 180), ("DegPerRad", 180 / pi),
    ("DegPerGrad", S(9) / 10), ("DegPerCycle", S(360)), ("GradPerCycle", S(400)),
    ("GradPerDeg", S(10) / 9), ("GradPerRad", 200 / pi), ("RadPerGrad", pi / 200), ("RadPerCycle", 2 * pi),
    ("CyclePerDeg", S(1) / 360), ("CyclePerRad", 1 / (2 * pi)), ("CyclePerGrad", S(1) / 400),
    ("Cbrt2", mp.cbrt(2)), ("Cbrt3", mp.cbrt(3)),
    ("Cbrt10", S("2.154434690031883722")),
    ("Cbrt100", mp.cbrt(100)), ("CbrtPi", mp.cbrt(pi)),
    ("InvSqrt2", 1 / mp.sqrt(2)), ("InvSqrt3", 1 / mp.sqrt(3)), ("InvSqrt5", 1 / mp.sqrt(5)),
    ("InvSqrtPi", 1 / mp.sqrt(pi)),
    ("InvCbrtPi", 1 / mp.cbrt(pi)),
    ("MathE", e), ("MathE2", e ** 2), ("ExpM2", mp.exp(-2)),
    ("EPi", S("23.140692632779269006")),
    ("LN2", mp.log(2)), ("LN10", mp.log(10)), ("LNPi", mp.log(pi)),
    ("LogOfPi", mp.log10(pi)), ("LOGOf10E", mp.log10(e)), ("LOGOf2", mp.log10(2)), ("LOGOf3", mp.log10(3)),
    ("LOGOf2E", S("1.4426950408889634")),
    ("InvPi", 1 / pi), ("TwoPi", 2 * pi), ("ThreePi", 3 * pi), ("FourPi", 4 * pi),
    ("PiSq", pi ** 2), ("PiToE", pi ** e),
    ("PiOn2", pi / 2), ("PiOn3", pi / 3), ("PiOn4", pi / 4), ("ThreePiOn2", 3 * pi / 2), ("FourPiOn3", 4 * pi / 3),
    ("TwoToPower63", S(2) ** 63),
    ("OneRadian", 180 / pi), ("OneDegree", pi / 180),
    ("OneMinute", pi / 10800), ("OneSecond", pi / 648000),
    ("GammaConst", mp.euler),
    ("LnRt2Pi", S("0.9189385332046727")),
    ("Sqrt1_2", mp.sqrt(S(1) / 2)),
    ("Septillion", S(10) ** 21), ("Octillion", S(10) ** 24),
    ("Tenth", S("0.1")), ("Hundredth", S("0.01")), ("Thousandth", S("0.001")), ("Tenthousandth", S("0.0001")),
    ("Hundredthousandth", S("0.00001")),
    ("Millionth", S("1e-6")), ("Tenmillionth", S("1e-7")), ("Hundredmillionth", S("1e-8")), ("Billionth", S("1e-9")),
    ("Zeta", S(10) ** 21), ("Yotta", S(10) ** 24),
    ("Deci", S("1e-1")), ("Centi", S("1e-2")), ("Milli", S("1e-3")), ("Micro", S("1e-6")), ("Nano", S("1e-9")),
    ("Pico", S("1e-12")), ("Femto", S("1e-15")), ("Atto", S("1e-18")), ("Zepto", S("1e-21")), ("Yocto", S("1e-24")),
]


def x87(value):
    """(sign, biased exponent, 64-bit significand) of VALUE rounded to nearest even."""
    if value is None:
        return 1, 0x7FFF, 0xC000000000000000
    if value == "inf":
        return 0, 0x7FFF, 0x8000000000000000
    if value == "-inf":
        return 1, 0x7FFF, 0x8000000000000000
    sign = 1 if value < 0 else 0
    v = abs(value)
    m, ex = mp.frexp(v)  # v = m * 2^ex, 0.5 <= m < 1
    scaled = m * mp.mpf(2) ** 64
    sig = int(mp.floor(scaled))
    frac = scaled - sig
    if frac > 0.5 or (frac == 0.5 and sig % 2 == 1):
        sig += 1
    if sig == 1 << 64:
        sig >>= 1
        ex += 1
    return sign, ex - 1 + 16383, sig


def hexbytes(value):
    sign, exp, sig = x87(value)
    raw = sig.to_bytes(8, "little") + ((sign << 15) | exp).to_bytes(2, "little")
    return raw.hex().upper()


def cpp(value):
    sign, exp, sig = x87(value)
    if exp == 0x7FFF:
        return {None: "-__builtin_nanl(\"\")", "inf": "__builtin_huge_vall()", "-inf": "-__builtin_huge_vall()"}[value]
    return "%s0x%016XP%+dL" % ("-" if sign else "", sig, exp - 16383 - 63)


if __name__ == "__main__":
    for name, value in CONSTANTS:
        if "--cpp" in sys.argv:
            print("%s %s" % (name, cpp(value)))
        else:
            print("%s %s" % (name, hexbytes(value)))
