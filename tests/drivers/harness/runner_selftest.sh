#!/usr/bin/env bash
# Checks the script-test runner against a stand-in interpreter: bash itself,
# so each NAME.p below is a shell script.
set -u
runner=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0

check() { # description expected-exit actual-exit output pattern
  local what=$1 want=$2 got=$3 out=$4 pat=$5
  if [ "$got" -ne "$want" ] || ! grep -qF -- "$pat" <<<"$out"; then
    echo "FAIL: $what (exit $got, wanted $want; looked for '$pat')"
    echo "$out"
    fails=$((fails + 1))
  else
    echo "ok: $what"
  fi
}

mkdir -p "$work/area"
cd "$work/area"

printf 'echo hello\n' > same.p
printf 'hello\n' > same.out
out=$(bash "$runner" /bin/bash "$work/area/same.p" 2>&1); rc=$?
check "equal output passes" 0 $rc "$out" ""

printf 'echo hellp\n' > onebyte.p
printf 'hello\n' > onebyte.out
printf 'echo to-stderr >&2; exit 3\n' >> onebyte.p
out=$(bash "$runner" /bin/bash "$work/area/onebyte.p" 2>&1); rc=$?
check "one-byte difference fails" 1 $rc "$out" "-hello"
check "diff shows the actual line" 1 $rc "$out" "+hellp"
check "diff is followed by standard error" 1 $rc "$out" "to-stderr"
check "and by the exit code" 1 $rc "$out" "exit code: 3"

printf 'echo "$#:$1|$2"\ncat\n' > argsin.p
printf 'first second\n' > argsin.args
printf 'from stdin\n' > argsin.in
printf '2:first|second\nfrom stdin\n' > argsin.out
out=$(bash "$runner" /bin/bash "$work/area/argsin.p" 2>&1); rc=$?
check ".args and .in arrive" 0 $rc "$out" ""

printf 'cat\necho done\n' > noin.p
printf 'done\n' > noin.out
out=$(bash "$runner" /bin/bash "$work/area/noin.p" 2>&1); rc=$?
check "no .in gives an empty input" 0 $rc "$out" ""

printf 'echo out; exit 2\n' > status.p
printf 'out\n' > status.out
out=$(bash "$runner" /bin/bash "$work/area/status.p" 2>&1); rc=$?
check "an unexpected exit status fails" 1 $rc "$out" "expected 0, got 2"
printf '2\n' > status.status
out=$(bash "$runner" /bin/bash "$work/area/status.p" 2>&1); rc=$?
check ".status names the expected exit status" 0 $rc "$out" ""

printf 'echo "$VT_ONE|$VT_TWO|$VT_KEEP"\n' > env.p
printf 'VT_ONE=a b\nVT_TWO=x=y\n' > env.env
printf 'a b|x=y|kept\n' > env.out
out=$(VT_ONE=old VT_KEEP=kept bash "$runner" /bin/bash "$work/area/env.p" 2>&1); rc=$?
check ".env adds and replaces variables" 0 $rc "$out" ""

printf 'sleep 30\n' > hang.p
printf '\n' > hang.out
out=$(SCRIPT_TEST_TIMEOUT=1 bash "$runner" /bin/bash "$work/area/hang.p" 2>&1); rc=$?
check "a hanging interpreter is stopped" 1 $rc "$out" "TIMEOUT"

printf 'echo "$VT_SETUP"; pwd > where; echo made > made.txt\n' > scratch.p
printf 'export VT_SETUP=from-setup\n' > scratch.setup
printf 'from-setup\n' > scratch.out
printf 'grep -qx made made.txt && [ "$(cat where)" = "$PWD" ] && [ "$PWD" != "%s" ]\n' "$work/area" > scratch.check
out=$(bash "$runner" /bin/bash "$work/area/scratch.p" 2>&1); rc=$?
check ".setup and .check run in a scratch folder" 0 $rc "$out" ""
[ -e "$work/area/made.txt" ] && { echo "FAIL: the scratch run wrote into the test's folder"; fails=$((fails + 1)); }

printf 'echo x > out.txt; echo ok\n' > badcheck.p
printf 'ok\n' > badcheck.out
printf 'echo judged-bad; grep -q y out.txt\n' > badcheck.check
out=$(bash "$runner" /bin/bash "$work/area/badcheck.p" 2>&1); rc=$?
check "a failing .check fails the test" 1 $rc "$out" "CHECK FAILED"
check "and shows its output" 1 $rc "$out" "judged-bad"

echo "$((14 - fails)) passed, $fails failed"
[ $fails -eq 0 ]
