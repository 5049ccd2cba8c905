#!/bin/bash
# Peers make tables (python3-dbf: dBase III, FoxPro and Visual FoxPro with
# I, T, Y, B and memo fields and a deleted record; the Perl XBase module:
# dBase III and dBase IV), and xbase_probe must print every record the way
# the peers read them.  Usage: xbase_probe_test.sh XBASE_PROBE TOOLS_DIR
set -euo pipefail
probe=$1
tools=$2
if ! /usr/bin/python3 -c 'import dbf, dbfread' 2>/dev/null || ! /usr/bin/perl -MXBase -e 1 2>/dev/null; then
  echo "peers missing: skipped"
  exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir" <<'PY'
import sys, datetime, dbf
d = sys.argv[1]
for name, kind in (('p3', 'db3'), ('pf', 'fp')):
    t = dbf.Table(f'{d}/{name}.dbf', 'name C(10); amt N(8,2); born D; ok L; note M', dbf_type=kind)
    t.open(dbf.READ_WRITE)
    t.append(('SMITH', 12.5, datetime.date(1980, 1, 1), True, 'x' * 700))
    t.append(('', None, None, None, ''))
    t.append(('GONE', -3, datetime.date(2024, 3, 5), False, 'bye'))
    dbf.delete(t[2])
    t.close()
t = dbf.Table(f'{d}/v.dbf', 'n I; t T; y Y; b B; m M', dbf_type='vfp')
t.open(dbf.READ_WRITE)
t.append((-7, datetime.datetime(2024, 3, 5, 7, 4, 9), 12.5, 1.25, 'memo text'))
t.append((0, None, 0, 0, ''))
t.close()
PY
/usr/bin/perl "$tools/xbase_memo_peer.pl" make "$dir"
printf '\x8b' | dd of="$dir/x4.dbf" bs=1 seek=0 conv=notrunc 2>/dev/null
status=0
for table in p3 pf v x3; do
  if ! diff -u <(/usr/bin/python3 "$tools/xbase_table_peer.py" "$dir/$table.dbf") <("$probe" "$dir/$table.dbf"); then
    echo "FAILED: $table (python3-dbfread)"
    status=1
  fi
done
for table in x3 x4; do
  if ! diff -u <(/usr/bin/perl "$tools/xbase_table_peer.pl" "$dir/$table.dbf") <("$probe" "$dir/$table.dbf"); then
    echo "FAILED: $table (Perl XBase)"
    status=1
  fi
done
exit $status
