#!/usr/bin/python3
"""Writes small NDX and NTX index files straight from their byte layouts,
as an independent writer for the index reader's tests.

  mkindex.py ndx26 OUT        26 numeric keys 1..26 on QTY (records 1..26)
  mkindex.py ntx120 OUT       120 keys K0001..K0120 on NAME (records 1..120)
  mkindex.py ntxshuffled OUT  the same 120 keys, every page's slot table
                              listing its entries out of order
"""
import random
import struct
import sys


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


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == 'ndx26':
        ndx26(out)
    elif kind == 'ntx120':
        ntx120(out, False)
    elif kind == 'ntxshuffled':
        ntx120(out, True)
    else:
        sys.exit('unknown kind ' + kind)


if __name__ == '__main__':
    main()
