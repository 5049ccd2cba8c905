#!/usr/bin/env python3
"""Test-only second LZ6 coder, written from the stream format alone.

  lz6_reference.py decode STREAM OUT   decode STREAM; write the bytes to OUT
                                       (exit 21 when the stream ends early)
  lz6_reference.py literals DATA OUT   write the stream that codes DATA as
                                       literals only, then the end mark
"""
import sys

MAXCHAR = 628
SUCC = 629
TWICE = 1257
BITS = [4, 6, 8, 10, 12, 14]
BASE = [0, 16, 80, 336, 1360, 5456]
WINDOW = 21903


class Model:
    def __init__(self):
        self.left = [0] * (TWICE + 1)
        self.right = [0] * (TWICE + 1)
        self.up = [0] * (TWICE + 1)
        self.w = [0] * (TWICE + 1)
        for i in range(2, TWICE + 1):
            self.up[i] = i // 2
            self.w[i] = 1
        for i in range(1, MAXCHAR + 1):
            self.left[i] = 2 * i
            self.right[i] = 2 * i + 1

    def other(self, node):
        p = self.up[node]
        return self.right[p] if self.left[p] == node else self.left[p]

    def add_up(self, a, b):
        # Weights of every ancestor, modulo 2**16.
        while True:
            p = self.up[a]
            self.w[p] = (self.w[a] + self.w[b]) & 0xFFFF
            a = p
            if a == 1:
                break
            b = self.other(a)
        if self.w[1] == 3000:
            for i in range(1, TWICE + 1):
                self.w[i] >>= 1

    def bump(self, sym):
        a = sym + SUCC
        self.w[a] = (self.w[a] + 1) & 0xFFFF
        if self.up[a] == 1:
            return
        ua = self.up[a]
        self.add_up(a, self.other(a))
        while True:
            uua = self.up[ua]
            b = self.other(ua)
            if self.w[a] > self.w[b]:
                if self.left[uua] == ua:
                    self.right[uua] = a
                else:
                    self.left[uua] = a
                if self.left[ua] == a:
                    self.left[ua] = b
                    c = self.right[ua]
                else:
                    self.right[ua] = b
                    c = self.left[ua]
                self.up[b] = ua
                self.up[a] = uua
                self.add_up(b, c)
                a = b
            a = self.up[a]
            ua = self.up[a]
            if ua == 1:
                break

    def path(self, sym):
        bits = []
        a = sym + SUCC
        while a != 1:
            p = self.up[a]
            bits.append(1 if self.right[p] == a else 0)
            a = p
        return bits[::-1]


class Bits:
    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.word = 0
        self.left = 0

    def take(self):
        if self.left == 0:
            if self.pos + 2 > len(self.data):
                raise EOFError
            self.word = self.data[self.pos] | (self.data[self.pos + 1] << 8)
            self.pos += 2
            self.left = 16
        self.left -= 1
        return (self.word >> self.left) & 1


def decode(stream):
    m = Model()
    src = Bits(stream)
    out = bytearray()
    win = bytearray(WINDOW)
    n = 0
    while True:
        node = 1
        while node <= MAXCHAR:
            node = m.right[node] if src.take() else m.left[node]
        sym = node - SUCC
        m.bump(sym)
        if sym == 256:
            return bytes(out)
        if sym < 256:
            out.append(sym)
            win[n] = sym
            n = (n + 1) % WINDOW
            continue
        r, length = divmod(sym - 257, 62)
        length += 3
        v = 0
        for i in range(BITS[r]):
            v |= src.take() << i
        k = (n - (v + length + BASE[r])) % WINDOW
        for _ in range(length):
            c = win[k]
            out.append(c)
            win[n] = c
            k = (k + 1) % WINDOW
            n = (n + 1) % WINDOW


def literals(data):
    m = Model()
    bits = []
    for sym in list(data) + [256]:
        bits += m.path(sym)
        m.bump(sym)
    bits += [0] * (-len(bits) % 16)
    out = bytearray()
    for i in range(0, len(bits), 16):
        w = 0
        for b in bits[i:i + 16]:
            w = (w << 1) | b
        out += bytes([w & 0xFF, w >> 8])
    return bytes(out)


def main():
    mode, src, dst = sys.argv[1:4]
    data = open(src, 'rb').read()
    if mode == 'decode':
        try:
            result = decode(data)
        except EOFError:
            sys.exit(21)
    else:
        result = literals(data)
    open(dst, 'wb').write(result)


if __name__ == '__main__':
    main()
