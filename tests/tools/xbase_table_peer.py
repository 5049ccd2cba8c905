#!/usr/bin/python3
"""Prints every record of a DBF table through python3-dbfread, one line per
record, in the form the xBase table tests expect:

    <deleted flag>|<field>=<value>|...

C: the text without trailing blanks; N, F, Y, B: the number with four
decimals (empty when blank); I: the integer; T: yyyy-mm-ddThh:mm:ss.mmm; D: yyyymmdd (empty when blank); L: T, F or ? (blank);
M: the memo text as hex.  Deleted records come after the live ones.
"""
import sys
from dbfread import DBF


def fmt(kind, value):
    if value is None:
        return '?' if kind == 'L' else ''
    if kind in 'NFYB':
        return '%.4f' % value
    if kind == 'I':
        return str(value)
    if kind == 'T':
        return value.strftime('%Y-%m-%dT%H:%M:%S.') + '%03d' % (value.microsecond // 1000)
    if kind == 'D':
        return value.strftime('%Y%m%d')
    if kind == 'L':
        return 'T' if value else 'F'
    if kind == 'M':
        return value.encode('latin-1').hex()
    return value.rstrip(' ')


table = DBF(sys.argv[1], encoding='latin-1', char_decode_errors='strict')
kinds = {f.name: f.type for f in table.fields}
for flag, records in ((' ', table.records), ('*', table.deleted)):
    for rec in records:
        print(flag + ''.join('|%s=%s' % (name, fmt(kinds[name], value)) for name, value in rec.items()))
