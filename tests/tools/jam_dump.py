#!/usr/bin/python3
"""Dumps a JAM message base (BASE.jhr, .jdt, .jdx, .jlr) as text, read with
the published layout and nothing of ours.  Dates are masked so that dumps
compare across runs; every index key is checked against the recipient
name's JAM checksum computed here with zlib.

usage: jam_dump.py BASE
"""
import struct
import sys
import zlib


def jam_key(name):
    lowered = bytes(c + 32 if 65 <= c <= 90 else c for c in name)
    return zlib.crc32(lowered) ^ 0xFFFFFFFF


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def main(base):
    out = []
    jhr, jdt, jdx, jlr = (read(base + ext) for ext in ('.jhr', '.jdt', '.jdx', '.jlr'))
    sig, created, modc, active, pwd, basenum, high = struct.unpack_from('<4s6i', jhr, 0)
    out.append('info sig=%r created=%s modcounter=%d active=%d passwordcrc=%d basemsgnum=%d highwater=%d' %
               (sig, 'set' if created else 0, modc, active, pwd, basenum, high))
    out.append('reserved zero=%s' % (jhr[28:1024] == bytes(996)))
    pos = 1024
    recipients = {}
    while pos < len(jhr):
        f = struct.unpack_from('<4sHHiiiiiiiiiiiiiiiii', jhr, pos)
        (sig, rev, resw, sublen, times, msgid, reply, replyto, reply1st, replynext, dw, dr, dp, num, attr, attr2,
         txtoff, txtlen, pwcrc, cost) = f
        out.append('msg %d at %d sig=%r rev=%d sublen=%d read=%d msgidcrc=%d replycrc=%d reply=%d/%d/%d '
                   'written=%d received=%s processed=%d attr=%#x attr2=%d text=%d+%d passwordcrc=%d cost=%d' %
                   (num, pos, sig, rev, sublen, times, msgid, reply, replyto, reply1st, replynext, dw,
                    'set' if dr else 0, dp, attr & 0xFFFFFFFF, attr2, txtoff, txtlen, pwcrc, cost))
        p = pos + 76
        end = p + sublen
        while p < end:
            lo, hi, datlen = struct.unpack_from('<HHi', jhr, p)
            data = jhr[p + 8:p + 8 + datlen]
            out.append('  sub %d hi=%d %r' % (lo, hi, data.decode('latin-1')))
            if lo == 3 and num not in recipients:
                recipients[num] = data
            p += 8 + datlen
        text = jdt[txtoff:txtoff + txtlen]
        for line in text.replace(b'\x8d', b'\r').split(b'\r')[:-1]:
            out.append('  text %r' % line.decode('latin-1'))
        if not text.endswith((b'\r', b'\x8d', b'\x00')) and text:
            out.append('  text unterminated %r' % text.decode('latin-1'))
        pos = end
    out.append('jdt bytes=%d' % len(jdt))
    for i in range(len(jdx) // 8):
        key, off = struct.unpack_from('<Ii', jdx, i * 8)
        num = basenum + i
        name = recipients.get(num)
        want = jam_key(name) if name is not None else 0xFFFFFFFF
        out.append('idx %d key=%s offset=%d' % (num, 'ok' if key == want else '%#x (want %#x)' % (key, want), off))
    for i in range(len(jlr) // 16):
        out.append('lastread %d %d %d %d' % struct.unpack_from('<iiii', jlr, i * 16))
    print('\n'.join(out))


if __name__ == '__main__':
    main(sys.argv[1])
