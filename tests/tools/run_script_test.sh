#!/usr/bin/env bash
# Runs one script test: INTERP NAME.p in NAME.p's folder, with the words of
# NAME.args as extra arguments, NAME.in (or nothing) on standard input and
# the VAR=value lines of NAME.env added to (or replacing in) the environment,
# and compares standard output byte for byte with NAME.out and the exit
# status with NAME.status (0 when that file is absent).
# On a difference: the unified diff (expected first), then the interpreter's
# standard error and exit code.  A run longer than the time-out fails.
set -u
interp=$1
script=$2
limit=${SCRIPT_TEST_TIMEOUT:-50}

dir=$(dirname "$script")
name=$(basename "$script" .p)
cd "$dir" || exit 2

args=()
if [ -f "$name.args" ]; then
  read -r -a args < "$name.args"
fi
input=/dev/null
[ -f "$name.in" ] && input="$name.in"

envs=()
if [ -f "$name.env" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] && envs+=("$line")
  done < "$name.env"
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

env "${envs[@]}" timeout --kill-after=5 "$limit" "$interp" "$name.p" "${args[@]}" <"$input" >"$tmp/stdout" 2>"$tmp/stderr"
rc=$?
if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
  echo "TIMEOUT: $name.p ran longer than ${limit}s"
  exit 1
fi

if [ ! -f "$name.out" ]; then
  echo "missing expected output $dir/$name.out"
  exit 1
fi

want=0
[ -f "$name.status" ] && read -r want < "$name.status"

if cmp -s "$name.out" "$tmp/stdout"; then
  [ "$rc" = "$want" ] && exit 0
  echo "EXIT STATUS DIFFERS: $dir/$name.p: expected $want, got $rc"
else
  echo "OUTPUT DIFFERS: $dir/$name.p"
  diff -u --label expected --label actual "$name.out" "$tmp/stdout"
fi
echo "--- standard error ---"
cat "$tmp/stderr"
echo "--- exit code: $rc ---"
exit 1
