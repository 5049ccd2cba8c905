#!/usr/bin/env python3
"""Golden values of the string hash functions, computed from their
definition: an MT19937 (32-bit seeding, seed 255) shuffle of 0..255, the
case-blind table, and the mixing steps.  Writes one line per random text:
hex bytes, then CrcHash ICrcHash SmallCrcHash ISmallCrcHash TinyHash
ITinyHash HashSecondaryOne HashSecondaryTwo."""
import random
import sys


class MT19937:
    def __init__(self, seed):
        self.mt = [0] * 624
        self.mt[0] = seed & 0xFFFFFFFF
        for i in range(1, 624):
            prev = self.mt[i - 1]
            self.mt[i] = (1812433253 * (prev ^ (prev >> 30)) + i) & 0xFFFFFFFF
        self.index = 624

    def next(self):
        if self.index >= 624:
            for i in range(624):
                y = (self.mt[i] & 0x80000000) | (self.mt[(i + 1) % 624] & 0x7FFFFFFF)
                v = self.mt[(i + 397) % 624] ^ (y >> 1)
                if y & 1:
                    v ^= 0x9908B0DF
                self.mt[i] = v
            self.index = 0
        y = self.mt[self.index]
        self.index += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9D2C5680
        y ^= (y << 15) & 0xEFC60000
        y ^= y >> 18
        return y & 0xFFFFFFFF


def tables():
    t = list(range(256))
    gen = MT19937(255)
    for i in range(1, 256):
        while True:
            j = (gen.next() * 255) >> 32
            if j != 0:
                break
        t[i], t[j] = t[j], t[i]
    ins = [t[b + 32] if 65 <= b <= 90 else t[b] for b in range(256)]
    return t, ins


def mix(s, t, shift, limit):
    r = 0
    for c in s[:limit]:
        b = t[c]
        r = ((r >> 4) ^ (((b ^ r) & 15) << shift)) & 0xFFFFFFFF
        r = ((r >> 4) ^ (((r ^ (b >> 4)) & 15) << shift)) & 0xFFFFFFFF
    if r == 0:
        r = len(s) % 8 + 1
    return r


def tiny(s, t):
    r = len(s)
    for c in s[:2]:
        r = (r + t[c]) % 128 + 1
    return r


def sec_one(s, t):
    if not s:
        return 0
    r = len(s)
    r = (r + t[s[-1]]) % 16 + 1
    r = (r + t[s[0]]) % 16 + 1
    return r


def sec_two(s, t):
    r = len(s)
    for c in reversed(s):
        r = (r + t[c]) % 32 + 1
    return r


def main():
    t, ins = tables()
    rnd = random.Random(36)
    out = sys.stdout
    for n in range(1000):
        length = rnd.randint(0, 24)
        if n % 3 == 0:
            s = bytes(rnd.choice(b"abcXYZname_.09") for _ in range(length))
        else:
            s = bytes(rnd.randint(0, 255) for _ in range(length))
        vals = [mix(s, t, 12, len(s)), mix(s, ins, 12, len(s)), mix(s, t, 7, 3), mix(s, ins, 7, 3),
                tiny(s, t), tiny(s, ins), sec_one(s, ins), sec_two(s, ins)]
        out.write((s.hex() or "-") + " " + " ".join(str(v) for v in vals) + "\n")


if __name__ == "__main__":
    main()
