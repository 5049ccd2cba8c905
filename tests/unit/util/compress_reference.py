#!/usr/bin/env python3
"""Test-only second implementation of the bighuff, lz, lzw and SynLZ stream
formats, written from their format description alone.

  compress_reference.py batch LIST

LIST holds one job a line: "compress|decompress FORMAT IN OUT", FORMAT one
of bighuff, lz, lzw, synlz1, synlz2.  Each job reads IN and writes OUT.
"""
import struct
import sys


# ---- bit packing: 32-bit words, first bit in bit 31, words little-endian ----

def pack_bits(bits):
    if len(bits) % 32:
        bits += '0' * (32 - len(bits) % 32)
    return b''.join(struct.pack('<I', int(bits[i:i + 32], 2)) for i in range(0, len(bits), 32))


def unpack_bits(data):
    whole = len(data) // 4 * 4
    return ''.join(format(w, '032b') for (w,) in struct.iter_unpack('<I', data[:whole]))


class Reader:
    def __init__(self, bits):
        self.bits = bits
        self.pos = 0

    def read(self, n):
        # Bits beyond the end read as 0.
        chunk = self.bits[self.pos:self.pos + n]
        self.pos += n
        chunk += '0' * (n - len(chunk))
        return int(chunk, 2) if n else 0


def fmt(value, width):
    return format(value, '0%db' % width)


# ---- static Huffman ----

class Leaf:
    def __init__(self, value, weight):
        self.value, self.weight = value, weight


class Inner:
    def __init__(self, left, right):
        self.left, self.right = left, right
        self.weight = left.weight + right.weight


def last_lightest(nodes):
    best = 0
    for i, n in enumerate(nodes):
        if n.weight <= nodes[best].weight:
            best = i
    return best


def huff_compress(data):
    counts = [0] * 256
    for b in data:
        counts[b] += 1
    nodes = [Leaf(b, counts[b]) for b in range(256) if counts[b]]
    if not nodes:
        return struct.pack('<i', 0)
    if len(nodes) == 1:
        nodes.append(Leaf(0, 0))
    while len(nodes) > 1:
        p1 = nodes.pop(last_lightest(nodes))
        p2 = nodes.pop(last_lightest(nodes))
        nodes.append(Inner(p1, p2))
    root = nodes[0]
    codes = [''] * 256
    tree = []

    def walk(node, code):
        if isinstance(node, Leaf):
            codes[node.value] = code
            tree.append('0' + fmt(node.value, 8))
        else:
            tree.append('1')
            walk(node.left, code + '0')
            walk(node.right, code + '1')

    walk(root, '')
    n = sum(counts[b] * len(codes[b]) for b in range(256))
    return struct.pack('<i', n) + pack_bits(''.join(tree)) + pack_bits(''.join(codes[b] for b in data))


def huff_decompress(data):
    (n,) = struct.unpack('<i', data[:4])
    if n == 0:
        return b''
    bits = unpack_bits(data[4:])
    r = Reader(bits)

    def read_node():
        if r.read(1):
            left = read_node()
            right = read_node()
            return (left, right)
        return r.read(8)

    root = read_node()
    start = (r.pos + 31) // 32 * 32
    out = bytearray()
    node = root
    for bit in bits[start:start + n]:
        node = node[1] if bit == '1' else node[0]
        if isinstance(node, int):
            out.append(node)
            node = root
    return bytes(out)


# ---- LZ78 ----

def lz_compress(data):
    children = {}
    count, width = 256, 8
    node = None
    bits = []
    for c in data:
        if node is None:
            node = c
            continue
        nxt = children.get((node, c))
        if nxt is not None:
            node = nxt
            continue
        children[(node, c)] = count
        count += 1
        bits.append('1' + fmt(node, width) + fmt(c, 8))
        if (1 << width) + 1 == count:
            width += 1
        node = None
    bits.append('00' if node is None else '01' + fmt(node, width))
    return pack_bits(''.join(bits))


def lz_decompress(data):
    phrases = [bytes([b]) for b in range(256)]
    width = 8
    r = Reader(unpack_bits(data))
    out = bytearray()
    while True:
        if r.read(1):
            code, c = r.read(width), r.read(8)
            phrases.append(phrases[code] + bytes([c]))
            out += phrases[-1]
            if (1 << width) + 1 == len(phrases):
                width += 1
        else:
            if r.read(1):
                out += phrases[r.read(width)]
            return bytes(out)


# ---- LZW ----

def lzw_compress(data):
    children = {}
    count, width = 258, 9
    node = None
    bits = []
    for c in data:
        if node is None:
            node = c + 2
            continue
        nxt = children.get((node, c))
        if nxt is not None:
            node = nxt
            continue
        children[(node, c)] = count
        count += 1
        bits.append(fmt(node, width))
        if (1 << width) + 1 == count:
            width += 1
        if width == 17:
            bits.append(fmt(1, 17))
            children = {}
            count, width = 258, 9
        node = c + 2
    if node is not None:
        bits.append(fmt(node, width))
    bits.append(fmt(0, width))
    return pack_bits(''.join(bits))


def lzw_decompress(data):
    fresh = [None, None] + [bytes([b]) for b in range(256)]
    phrases = list(fresh)
    width = 9
    previous = None
    first = 0
    r = Reader(unpack_bits(data))
    out = bytearray()
    while True:
        code = r.read(width)
        if code == 0:
            return bytes(out)
        if code == 1:
            phrases = list(fresh)
            width = 9
            previous = None
            continue
        if code < len(phrases):
            phrase = phrases[code]
            out += phrase
            if previous is not None:
                phrases.append(previous + phrase[:1])
            first = phrase[0]
        else:
            phrase = previous + bytes([first])
            phrases.append(phrase)
            out += phrase
        previous = phrase
        if (1 << width) == len(phrases):
            width += 1


# ---- SynLZ ----

def slot(b0, b1, b2):
    v = b0 | b1 << 8 | b2 << 16
    return ((v >> 12) ^ v) & 4095


def synlz_header(n):
    if n < 32768:
        return struct.pack('<H', n)
    return struct.pack('<HH', (n & 0x7FFF) | 0x8000, n >> 15)


def synlz_read_header(data):
    (w,) = struct.unpack_from('<H', data, 0)
    if w & 0x8000:
        (w2,) = struct.unpack_from('<H', data, 2)
        return (w & 0x7FFF) | (w2 << 15), 4
    return w, 2


class Items:
    """Control words and items of a compressor's output."""

    def __init__(self, out):
        self.out = out
        self.reserve()

    def reserve(self):
        self.word_at = len(self.out)
        self.out += b'\0\0\0\0'
        self.bits = 0
        self.count = 0

    def done(self, copy):
        if copy:
            self.bits |= 1 << self.count
        self.count += 1
        struct.pack_into('<I', self.out, self.word_at, self.bits)
        if self.count == 32:
            self.reserve()


def synlz_compress(data, fmt2):
    n = len(data)
    out = bytearray(synlz_header(n))
    if n == 0:
        return bytes(out)
    items = Items(out)
    offset = [None] * 4096
    cache = [0] * 4096
    p = 0
    pending = 0
    limit = n - 11
    while p <= limit:
        v = data[p] | data[p + 1] << 8 | data[p + 2] << 16 | data[p + 3] << 24
        h = ((v >> 12) ^ v) & 4095
        o = offset[h]
        offset[h] = p
        cached = v ^ cache[h]
        cache[h] = v
        if (cached & 0xFFFFFF) == 0 and o is not None and p - o > 2:
            if fmt2:
                start = p - pending
                while pending > 8:
                    run = min(pending, 24)
                    out.append(((run - 9) << 4) | 15)
                    out += data[start:start + run]
                    start += run
                    pending -= 24
                    items.done(True)
                while pending > 0:
                    out.append(data[start])
                    start += 1
                    pending -= 1
                    items.done(False)
                pending = 0
            p += 2
            o += 2
            t = 1
            tmax = min(n - p, 270) if fmt2 else min(n - p - 1, 271)
            while t < tmax and data[o + t] == data[p + t]:
                t += 1
            p += t
            small = 14 if fmt2 else 15
            if t <= small:
                out += struct.pack('<H', (h << 4) | t)
            else:
                out += struct.pack('<HB', h << 4, t - (15 if fmt2 else 16))
            items.done(True)
        elif fmt2:
            pending += 1
            p += 1
        else:
            out.append(data[p])
            p += 1
            items.done(False)
    p -= pending
    while p < n:
        out.append(data[p])
        p += 1
        items.done(False)
    return bytes(out)


def synlz_decompress(data, fmt2):
    n, pos = synlz_read_header(data)
    if n == 0:
        return b''
    out = bytearray(n)
    o = 0
    last = -1
    offset = [None] * 4096

    def hash_last():
        nonlocal last
        last += 1
        offset[slot(out[last], out[last + 1], out[last + 2])] = last

    def copy(h, length):
        nonlocal o, last
        src = offset[h]
        for k in range(length):
            out[o + k] = out[src + k]
        start = o
        while True:
            hash_last()
            if last >= start:
                break
        o += length
        if pos >= len(data):
            return True
        last = o - 1
        return False

    control, left = 0, 0
    while pos < len(data):
        if left == 0:
            (control,) = struct.unpack_from('<I', data, pos)
            pos += 4
            left = 32
            if pos >= len(data):
                break
        bit = control & 1
        control >>= 1
        left -= 1
        if not bit:
            out[o] = data[pos]
            o += 1
            pos += 1
            if pos >= len(data):
                break
            if o - 3 > last:
                hash_last()
        elif not fmt2:
            (w,) = struct.unpack_from('<H', data, pos)
            pos += 2
            if w & 15:
                length = (w & 15) + 2
            else:
                length = data[pos] + 18
                pos += 1
            if copy(w >> 4, length):
                break
        else:
            b0 = data[pos]
            if b0 & 15 == 15:
                run = (b0 >> 4) + 9
                out[o:o + run] = data[pos + 1:pos + 1 + run]
                pos += 1 + run
                o += run
                if pos >= len(data):
                    break
                while o - 3 > last:
                    hash_last()
            else:
                (w,) = struct.unpack_from('<H', data, pos)
                if b0 & 15 == 0:
                    length = data[pos + 2] + 17
                    pos += 3
                else:
                    length = (b0 & 15) + 2
                    pos += 2
                if copy(w >> 4, length):
                    break
    return bytes(out)


CODERS = {
    'bighuff': (huff_compress, huff_decompress),
    'lz': (lz_compress, lz_decompress),
    'lzw': (lzw_compress, lzw_decompress),
    'synlz1': (lambda d: synlz_compress(d, False), lambda d: synlz_decompress(d, False)),
    'synlz2': (lambda d: synlz_compress(d, True), lambda d: synlz_decompress(d, True)),
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] != 'batch':
        print(__doc__, file=sys.stderr)
        return 2
    for line in open(sys.argv[2]):
        if not line.strip():
            continue
        op, name, src, dst = line.split()
        coder = CODERS[name][0 if op == 'compress' else 1]
        with open(src, 'rb') as f:
            data = f.read()
        with open(dst, 'wb') as f:
            f.write(coder(data))
    return 0


if __name__ == '__main__':
    sys.exit(main())
