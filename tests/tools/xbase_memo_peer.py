#!/usr/bin/python3
"""Independent DBF/memo peer for the xBase memo tests.

  xbase_memo_peer.py make DIR       python3-dbf writes p3.dbf/.dbt (dBase III)
                                    and pf.dbf/.fpt (FoxPro), each with a memo
                                    field NOTE holding the test texts, and
                                    pn.dbf (dBase III, no memo: NAME C(10),
                                    QTY N(5,0), four rows)
  xbase_memo_peer.py read TABLE     python3-dbfread prints every record's NOTE
                                    as hex, one line per record
"""
import sys


def texts(fill):
    long_text = ''.join(chr(65 + i % 26) for i in range(1500))
    return ['', 'hello', 'x' * fill, long_text]


def make(folder):
    import dbf
    for name, kind, fill in (('p3', 'db3', 510), ('pf', 'fp', 120)):
        t = dbf.Table(f'{folder}/{name}.dbf', 'name C(10); note M', dbf_type=kind)
        t.open(dbf.READ_WRITE)
        for text in texts(fill):
            t.append((text[:3], text))
        t.close()
    t = dbf.Table(f'{folder}/pn.dbf', 'name C(10); qty N(5,0)', dbf_type='db3')
    t.open(dbf.READ_WRITE)
    for qty, name in enumerate(('delta', 'alpha', 'charlie', 'bravo')):
        t.append((name, qty))
    t.close()


def read(table):
    from dbfread import DBF
    for rec in DBF(table, encoding='latin-1', char_decode_errors='strict'):
        note = rec['NOTE']
        if note is None:
            note = ''
        if isinstance(note, bytes):
            print(note.hex())
        else:
            print(note.encode('latin-1').hex())


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        read(sys.argv[2])
