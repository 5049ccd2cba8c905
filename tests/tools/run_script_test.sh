#!/usr/bin/env bash
# Runs one script test: INTERP NAME.p in NAME.p's folder, with the words of
# NAME.args as extra arguments, NAME.in (or nothing) on standard input and
# the VAR=value lines of NAME.env added to (or replacing in) the environment,
# and compares standard output byte for byte with NAME.out and the exit
# status with NAME.status (0 when that file is absent).
# A test with a NAME.setup or a NAME.check runs in a fresh scratch folder
# instead of NAME.p's own: the runner sources NAME.setup there before the
# run and, after it, runs NAME.check with bash there, which must exit 0
# (it judges the files the script wrote).
# On a difference: the unified diff (expected first), then the interpreter's
# standard error and exit code.  A run longer than the time-out fails.
set -u
interp=$1
script=$2
limit=${SCRIPT_TEST_TIMEOUT:-50}

dir=$(cd "$(dirname "$script")" && pwd) || exit 2
name=$(basename "$script" .p)
cd "$dir" || exit 2

args=()
if [ -f "$name.args" ]; then
  read -r -a args < "$name.args"
fi
input=/dev/null
[ -f "$name.in" ] && input="$dir/$name.in"

envs=()
if [ -f "$name.env" ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    [ -n "$line" ] && envs+=("$line")
  done < "$name.env"
fi

tmp=$(mktemp -d)
scratch=
trap 'rm -rf "$tmp" ${scratch:+"$scratch"}' EXIT

run_script=$name.p
if [ -f "$name.setup" ] || [ -f "$name.check" ]; then
  scratch=$(mktemp -d)
  cd "$scratch" || exit 2
  run_script=$dir/$name.p
  if [ -f "$dir/$name.setup" ]; then
    # shellcheck disable=SC1090
    . "$dir/$name.setup"
  fi
fi

env "${envs[@]}" timeout --kill-after=5 "$limit" "$interp" "$run_script" "${args[@]}" <"$input" >"$tmp/stdout" 2>"$tmp/stderr"
rc=$?
if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
  echo "TIMEOUT: $name.p ran longer than ${limit}s"
  exit 1
fi

if [ ! -f "$dir/$name.out" ]; then
  echo "missing expected output $dir/$name.out"
  exit 1
fi

want=0
[ -f "$dir/$name.status" ] && read -r want < "$dir/$name.status"

if cmp -s "$dir/$name.out" "$tmp/stdout"; then
  if [ "$rc" = "$want" ]; then
    [ -f "$dir/$name.check" ] || exit 0
    if bash "$dir/$name.check" >"$tmp/check" 2>&1; then
      exit 0
    fi
    echo "CHECK FAILED: $dir/$name.check"
    cat "$tmp/check"
  else
    echo "EXIT STATUS DIFFERS: $dir/$name.p: expected $want, got $rc"
  fi
else
  echo "OUTPUT DIFFERS: $dir/$name.p"
  diff -u --label expected --label actual "$dir/$name.out" "$tmp/stdout"
fi
echo "--- standard error ---"
cat "$tmp/stderr"
echo "--- exit code: $rc ---"
exit 1
