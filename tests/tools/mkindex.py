#!/usr/bin/python3
"""Writes small NDX and NTX index files straight from their byte layouts,
as an independent writer for the index reader's tests.

  mkindex.py ndx26 OUT        26 numeric keys 1..26 on QTY (records 1..26)
  mkindex.py ntx120 OUT       120 keys K0001..K0120 on NAME (records 1..120)
  mkindex.py ntxshuffled OUT  the same 120 keys, every page's slot table
                              listing its entries out of order
  mkindex.py mdx63 OUT        an MDX of two tags over 63 records: NAME on
                              K0001..K0063 (two levels) and QTY on the
                              numbers (n - 30) * 1.25 (records 1..63)
"""
import datetime
import random
import struct
import sys
from decimal import Decimal


def ndx26(out):
    hdr = bytearray(512)
    struct.pack_into('<iiihhhh', hdr, 0, 3, 4, 0, 8, 25, 1, 20)
    hdr[24:24 + 4] = b'QTY\0'

    def leaf(keys):
        b = bytearray(512)
        struct.pack_into('<h', b, 0, len(keys))
        for i, k in enumerate(keys):
            struct.pack_into('<iid', b, 4 + 20 * i, 0, k, float(k))
        return b

    root = bytearray(512)
    struct.pack_into('<h', root, 0, 1)
    struct.pack_into('<iid', root, 4, 1, 0, 25.0)
    struct.pack_into('<i', root, 24, 2)
    with open(out, 'wb') as f:
        f.write(hdr + leaf(range(1, 26)) + leaf([26]) + root)


def ntx120(out, shuffled):
    rng = random.Random(9)
    klen, esz, maxk = 10, 18, 50
    base = (maxk + 2) * 2

    def page(entries, ct):
        # entries: (child, record, key); entry i sits in slot position pos[i]
        b = bytearray(1024)
        struct.pack_into('<h', b, 0, ct)
        pos = list(range(maxk + 1))
        if shuffled:
            rng.shuffle(pos)
        for slot in range(1, maxk + 2):
            struct.pack_into('<H', b, 2 * slot, base + pos[slot - 1] * esz)
        for i, (child, rec, key) in enumerate(entries):
            off = base + pos[i] * esz
            struct.pack_into('<ii', b, off, child, rec)
            b[off + 8:off + 8 + klen] = key.ljust(klen).encode()
        return b

    def k(n):
        return 'K%04d' % n

    hdr = bytearray(1024)
    struct.pack_into('<hhiihhhhh', hdr, 0, 6, 1, 4096, 0, esz, klen, 0, maxk, 1)
    hdr[22:22 + 5] = b'NAME\0'
    leaves = [page([(0, n, k(n)) for n in range(a, b + 1)], b - a + 1)
              for a, b in ((1, 40), (42, 81), (83, 120))]
    root = page([(1024, 41, k(41)), (2048, 82, k(82)), (3072, 0, '')], 2)
    with open(out, 'wb') as f:
        f.write(hdr + b''.join(leaves) + root)


def mdx_bcd(text):
    """12-byte decimal key: e + 52, places * 4 + 1 (+128 negative), digits."""
    b = bytearray(12)
    d = Decimal(text)
    if d == 0:
        b[0], b[1] = 52, 1
        return bytes(b)
    sign, digits, exp = d.normalize().as_tuple()
    ds = list(digits)[:16]
    if len(ds) % 2:
        ds.append(0)
    b[0] = len(digits) + exp + 52
    for i in range(0, len(ds), 2):
        b[2 + i // 2] = ds[i] << 4 | ds[i + 1]
    b[1] = len(ds) * 4 + 1 + (128 if sign else 0)
    return bytes(b)


def mdx63(out):
    page, keysmax = 1024, 62
    blocks = {}        # block number -> page bytes
    nxt = [4]          # next free block

    def take():
        n = nxt[0]
        nxt[0] += 2
        return n

    def node(entries, count, lastused, klen):
        esz = (klen + 4 + 3) // 4 * 4
        b = bytearray(page)
        struct.pack_into('<ii', b, 0, count, lastused)
        for i, (ptr, key) in enumerate(entries):
            struct.pack_into('<i', b, 8 + i * esz, ptr)
            b[8 + i * esz + 4:8 + i * esz + 4 + klen] = key
        return b

    def tag(name, expr, ktype, klen, keys):
        """keys: sorted (key bytes, record); leaves, then one root above."""
        hdr = take()
        first, last, leaves = 0, 0, []
        for a in range(0, len(keys), keysmax):
            part = keys[a:a + keysmax]
            blk = take()
            blocks[blk] = node([(r, k) for k, r in part], len(part), last, klen)
            first, last = first or blk, blk
            leaves.append((blk, part[-1][0]))
        root = leaves[0][0]
        if len(leaves) > 1:
            root = take()
            blocks[root] = node(leaves, len(leaves) - 1, last, klen)
            last = root
        h = bytearray(page)
        struct.pack_into('<i', h, 0, root)
        h[8], h[9] = 16, ord(ktype)
        struct.pack_into('<HHHH', h, 12, klen, keysmax, 0, (klen + 4 + 3) // 4 * 4)
        h[24:24 + len(expr)] = expr.encode()
        h[246] = 1
        struct.pack_into('<ii', h, 248, first, last)
        blocks[hdr] = h
        return hdr, name, ktype

    names = [(('K%04d' % n).ljust(10).encode(), n) for n in range(1, 64)]
    qty = sorted(((n - 30) * Decimal('1.25'), n) for n in range(1, 64))
    tags = [tag('NAME', 'NAME', 'C', 10, names),
            tag('QTY', 'QTY', 'N', 12, [(mdx_bcd(str(v)), n) for v, n in qty])]
    today = datetime.date.today()
    date = bytes([today.year % 100, today.month, today.day])
    h = bytearray(2048)
    h[0] = 2
    h[1:4] = date
    h[4:9] = b'PARTS'
    struct.pack_into('<HHBBHH', h, 20, 2, page, 1, 48, 32, len(tags))
    struct.pack_into('<i', h, 32, nxt[0])
    h[44:47] = date
    h[512 + 17] = 1
    for i, (hdr, name, ktype) in enumerate(tags, 1):
        d = 512 + 32 * i
        struct.pack_into('<i', h, d, hdr)
        h[d + 4:d + 4 + len(name)] = name.encode()
        h[d + 17] = i + 1 if i < len(tags) else 0
        h[d + 19], h[d + 20] = 2, ord(ktype)
    body = bytearray(512 * nxt[0])
    body[0:2048] = h
    for blk, b in blocks.items():
        body[512 * blk:512 * blk + page] = b
    with open(out, 'wb') as f:
        f.write(body)


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == 'ndx26':
        ndx26(out)
    elif kind == 'ntx120':
        ntx120(out, False)
    elif kind == 'ntxshuffled':
        ntx120(out, True)
    elif kind == 'mdx63':
        mdx63(out)
    else:
        sys.exit('unknown kind ' + kind)


if __name__ == '__main__':
    main()
