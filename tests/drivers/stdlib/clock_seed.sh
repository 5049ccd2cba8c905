#!/usr/bin/env bash
# Two kq2 runs started together draw different numbers: the generator is
# seeded from the clock's nanoseconds at start-up.
set -u
kq2=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/draw.p" <<'P'
var l: Int64;
begin
  l := 1000000000;
  WriteLn(Random(l));
end.
P
cd "$tmp" || exit 2
"$kq2" draw.p > a.txt & pa=$!
"$kq2" draw.p > b.txt & pb=$!
wait "$pa"; ra=$?
wait "$pb"; rb=$?
if [ $ra -ne 0 ] || [ $rb -ne 0 ]; then echo "kq2 failed: $ra $rb"; exit 1; fi
if cmp -s a.txt b.txt; then echo "both runs drew $(cat a.txt)"; exit 1; fi
echo "ok: $(cat a.txt) and $(cat b.txt)"
