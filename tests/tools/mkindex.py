#!/usr/bin/python3
"""Writes small NDX and NTX index files straight from their byte layouts,
as an independent writer for the index reader's tests.

  mkindex.py ndx26 OUT        26 numeric keys 1..26 on QTY (records 1..26)
  mkindex.py ntx120 OUT       120 keys K0001..K0120 on NAME (records 1..120)
  mkindex.py ntxshuffled OUT  the same 120 keys, every page's slot table
                              listing its entries out of order
  mkindex.py ntxemptylast OUT the same 120 keys with K0120 the root's last
                              separator and the rightmost leaf empty
  mkindex.py mdx63 OUT        an MDX of two tags over 63 records: NAME on
                              K0001..K0063 (two levels) and QTY on the
                              numbers (n - 30) * 1.25 (records 1..63)
  mkindex.py cdxcontig OUT    a CDX with tag NAME on K0001..K0120 (leaves of
                              40 keys, a root above), 3-byte leaf entries
  mkindex.py cdxspaced OUT    the same with 4-byte entries: 16 record bits,
                              an unused byte, the counts in the last byte
  mkindex.py cdxneg OUT       a CDX with tag QTY on (n - 30) * 0.5 (records
                              1..63), negatives with their 255 bytes dropped
  mkindex.py cdxgeneral OUT   a CDX with a GENERAL tag GEN on the 120 names
                              in mixed case, and the MACHINE tag NAME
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


def ntx120(out, shuffled, emptylast=False):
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
    struct.pack_into('<hhiihhhhh', hdr, 0, 6, 1, 5120 if emptylast else 4096, 0, esz, klen, 0, maxk, 1)
    hdr[22:22 + 5] = b'NAME\0'
    if emptylast:
        leaves = [page([(0, n, k(n)) for n in range(a, b + 1)], b - a + 1)
                  for a, b in ((1, 40), (42, 81), (83, 119))] + [page([], 0)]
        root = page([(1024, 41, k(41)), (2048, 82, k(82)), (3072, 120, k(120)), (4096, 0, '')], 3)
        with open(out, 'wb') as f:
            f.write(hdr + b''.join(leaves) + root)
        return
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

# GENERAL weights of bytes 30-7F (five rows of the weight table) and the
# letters whose mark is 20 (all other bytes of that range have mark 0).
GEN_WEIGHT = bytes.fromhex(
    '565758595a5b5c5d5e5f212223242526'
    '2760616264666768696a6b6c6d6f7072'
    '7374757677787a7b7c7d7e28292a2b2c'
    '2d60616264666768696a6b6c6d6f7072'
    '7374757677787a7b7c7d7e2e2f303110')
GEN_MARK = {c: 0x20 for c in b'ACEINOSUYaceinosuy'}


def cdx_general(text):
    w = bytes(GEN_WEIGHT[c - 0x30] for c in text)
    m = bytes(0xF0 | GEN_MARK[c] for c in text if c in GEN_MARK)
    return w + (b'' if m == b'\xf0' else m)


def cdx_number(v, part_rule):
    """8 bytes most significant first, sign folded; part_rule drops the
    trailing 255 bytes of negatives instead of zero bytes."""
    b = bytearray(struct.pack('>d', v))
    if b[0] & 0x80:
        b = bytearray(x ^ 0xFF for x in b)
        pad = 0xFF if part_rule else 0
    else:
        b[0] |= 0x80
        pad = 0
    b = bytes(b)
    return b.rstrip(bytes([pad])) or b[:1]


def cdx_leaf(keys, klen, spaced, general, atr, left, right):
    """keys: (bytes, record).  spaced: 4-byte entries, 16 record bits and
    one unused byte before the counts; else 3 bytes, counts right after."""
    bits = klen.bit_length()
    sb, rnb = (4, 16) if spaced else (3, 24 - 2 * bits)
    b = bytearray(512)
    struct.pack_into('<HHii', b, 0, atr, len(keys), left, right)
    struct.pack_into('<HIBBBBBB', b, 12, 0, (1 << rnb) - 1, (1 << bits) - 1, (1 << bits) - 1,
                     rnb, bits, bits, sb)
    end, free, prev = 512, 488, b''
    for i, (k, rec) in enumerate(keys):
        d = 0
        while i and d < min(len(k), len(prev)) and k[d] == prev[d]:
            d += 1
        t = klen - len(k)
        w = (d << (16 - 2 * bits)) | (t << (16 - bits))
        v = rec | (w << (8 * sb - 16))
        b[24 + i * sb:24 + (i + 1) * sb] = v.to_bytes(sb, 'little')
        part = bytearray(k[d:])
        j = len(part) - 1
        while general and j >= 0 and part[j] >= 240:
            part[j] &= 0x0F
            j -= 1
        end -= len(part)
        b[end:end + len(part)] = part
        free -= sb + klen - d - t
        prev = k
    assert end >= 24 + len(keys) * sb
    struct.pack_into('<H', b, 12, free)
    return b


def cdx_file(out, tags, spaced=False):
    """tags: (name, expr, ktype, klen, general, sorted (key, record)).
    Header 0, directory leaf 1024, then per tag its header and nodes: leaves
    of at most 40 keys and one interior root above them."""
    pages = {}
    nxt = [1536]

    def take(n=1):
        at = nxt[0]
        nxt[0] += 512 * n
        return at

    def header(root, klen, opts, sig, expr, general):
        h = bytearray(1024)
        struct.pack_into('<iiiHBB', h, 0, root, 0, 0, klen, opts, sig)
        if general:
            h[494:502] = b'GENERAL\0'
        n = len(expr) + 1 if expr else 0
        struct.pack_into('<HHHHH', h, 502, 0, n, 1, 0, n or 1)
        h[512:512 + len(expr)] = expr.encode()
        return h

    entries = []
    for name, expr, ktype, klen, general, keys in tags:
        hdr = take(2)
        entries.append((name.encode(), hdr))
        chunks = [keys[a:a + 40] for a in range(0, len(keys), 40)] or [[]]
        at = [take() for _ in chunks]
        if len(chunks) == 1:
            pages[at[0]] = cdx_leaf(chunks[0], klen, spaced, general, 3, -1, -1)
            root = at[0]
        else:
            for i, ch in enumerate(chunks):
                pages[at[i]] = cdx_leaf(ch, klen, spaced, general, 2, at[i - 1] if i else -1,
                                        at[i + 1] if i + 1 < len(chunks) else -1)
            root = take()
            r = bytearray(512)
            struct.pack_into('<HHii', r, 0, 1, len(chunks), -1, -1)
            fill = b' ' if ktype == 'C' else b'\0'
            for i, ch in enumerate(chunks):
                k, rec = ch[-1]
                k = bytearray(k.ljust(klen, fill))
                j = len(ch[-1][0]) - 1
                while general and j >= 0 and k[j] >= 240:
                    k[j] &= 0x0F
                    j -= 1
                e = 12 + i * (klen + 8)
                r[e:e + klen] = k
                struct.pack_into('>ii', r, e + klen, rec, at[i])
            pages[root] = r
        pages[hdr] = header(root, klen, 96, 2 if general else 1, expr, general)
    pages[0] = header(1024, 10, 224, 1, '', False)
    pages[1024] = cdx_leaf(sorted(entries), 10, False, False, 3, -1, -1)
    body = bytearray(nxt[0])
    for at, b in pages.items():
        body[at:at + len(b)] = b
    with open(out, 'wb') as f:
        f.write(body)


def cdx(out, kind):
    """cdxspaced, cdxcontig: NAME on K0001..K0120; cdxneg: QTY on
    (n - 30) * 0.5 for 63 records, negatives by the drop-255 rule;
    cdxgeneral: a GENERAL tag on the 120 names mixed in case."""
    names = [(('K%04d' % n).encode(), n) for n in range(1, 121)]
    if kind in ('cdxspaced', 'cdxcontig'):
        cdx_file(out, [('NAME', 'NAME', 'C', 10, False, names)], spaced=kind == 'cdxspaced')
    elif kind == 'cdxneg':
        qty = sorted(((n - 30) * 0.5, n) for n in range(1, 64))
        cdx_file(out, [('QTY', 'QTY', 'N', 8, False, [(cdx_number(v, True), n) for v, n in qty])])
    elif kind == 'cdxgeneral':
        mixed = [(('k%04d' % n if n % 2 else 'K%04d' % n).encode(), n) for n in range(1, 121)]
        keys = sorted((cdx_general(k), n) for k, n in mixed)
        cdx_file(out, [('GEN', 'NAME', 'C', 20, True, keys),
                       ('NAME', 'NAME', 'C', 10, False, names)])


def main():
    kind, out = sys.argv[1], sys.argv[2]
    if kind == 'ndx26':
        ndx26(out)
    elif kind == 'ntx120':
        ntx120(out, False)
    elif kind == 'ntxshuffled':
        ntx120(out, True)
    elif kind == 'ntxemptylast':
        ntx120(out, False, True)
    elif kind == 'mdx63':
        mdx63(out)
    elif kind.startswith('cdx'):
        cdx(out, kind)
    else:
        sys.exit('unknown kind ' + kind)


if __name__ == '__main__':
    main()
