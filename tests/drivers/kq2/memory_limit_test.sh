#!/usr/bin/env bash
# kq2 under a memory limit (ulimit -v, set in a child shell): a script that
# allocates until memory runs out ends with the run-time error
# EOutOfMemory "Out of memory" at its own line and exit status 1, never a
# signal or "Fatal error: std::bad_alloc"; a try block takes the error and
# the script goes on; recursion with large frames ends the same way.  A
# script too large to read into the memory left ends with "Fatal error: Out
# of memory", never with the name of a C++ exception.  Strings pinned for
# calls that an exception ended are freed as the exception is handled,
# nothing of the string or array a for loop counts in stays behind a loop
# left by Exit or by an exception, and a long chain of operators with a type
# error inside is refused with its message under a small limit.
#
#   memory_limit_test.sh KQ2 SANITIZED
#
# Exit status 0 when every case passes, 77 in the sanitizer build (its
# shadow memory needs more address space than any useful limit leaves).
set -u
kq2=$1
sanitized=$2
if [ "$sanitized" = "1" ] || [ "$sanitized" = "ON" ]; then
  echo "skipped: ulimit -v and the sanitizer's shadow memory do not mix"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export KQ2_LOG_FILE=$work/kq2.log
export KQ2_PID_DIR=$work/

fails=0
# check NAME SCRIPT WANT_STATUS WANT_OUTPUT [LIMIT_KB]: an empty SCRIPT
# runs the NAME.p already written.
check() {
  [ -n "$2" ] && printf '%s\n' "$2" > "$1.p"
  local out rc
  out=$( (ulimit -v "${5:-300000}"; exec timeout --kill-after=5 60 "$kq2" "$1.p") 2>"$1.err")
  rc=$?
  if [ "$rc" != "$3" ] || [ "$out" != "$4" ]; then
    echo "FAIL: $1: status $rc (expected $3)"
    echo "--- expected ---"; printf '%s\n' "$4"
    echo "--- actual ---"; printf '%s\n' "$out"
    echo "--- standard error ---"; cat "$1.err"
    fails=$((fails + 1))
  else
    echo "ok: $1"
  fi
}

check growing_array "var a: array of Int64; n: Int64;
begin
  n := 1024;
  while True do
  begin
    SetLength(a, n);
    n := n * 2;
  end;
end." 1 'Runtime error: "Out of memory" at line 6, column 5 in file "growing_array.p"'

check caught "var a: array of Int64; n: Int64;
begin
  n := 1024;
  try
    while True do
    begin
      SetLength(a, n);
      n := n * 2;
    end;
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  SetLength(a, 10);
  WriteLn('goes on ', Length(a));
end." 0 'EOutOfMemory: Out of memory
goes on 10'

check large_frames "type TBlock = array[0..3999] of Byte;
var n: Int32;
procedure Down;
var b: TBlock;
begin
  b[1] := 1;
  Inc(n);
  Down;
end;
begin
  try
    Down;
  except
    WriteLn(Exception.ClassName, ' ', n > 1000, ' ', n < 1000000);
  end;
end." 0 'EStackOverflow True True'

# A string whose character a call was given stays until the call is over,
# also when the call ends by an exception: then the handler takes the
# pin off, and the string's memory goes (400 calls of 1 MB each would
# not fit under the 300 MB limit).
check pinned_strings_after_exceptions "uses strings;
var s: string; i: Integer;
procedure Fail(var c: Char);
begin
  s := 'x';
  c := 'y';
  raise 'stop';
end;
begin
  for i := 1 to 400 do
  begin
    s := StringOfChar('a', 1000000);
    try
      Fail(s[1]);
    except
    end;
  end;
  WriteLn(s, ' ', i);
end." 0 'x 400'

# A for loop whose counter is a character of a string, or an element of a
# dynamic array, left by Exit or by an exception: nothing of the string or
# the array stays behind (400 calls of 1 MB each would not fit under the
# 300 MB limit).
check for_counters_left "uses strings;
function ByCharacter: Integer;
var s: string;
begin
  s := StringOfChar('a', 1000000);
  Result := 0;
  for s[1] := 'a' to 'z' do
  begin
    Inc(Result);
    if s[1] = 'c' then Exit;
  end;
end;
function ByElement: Integer;
var a: array of Byte;
begin
  SetLength(a, 1000000);
  Result := 0;
  for a[1] := 1 to 10 do
  begin
    Inc(Result);
    if a[1] = 3 then Exit;
  end;
end;
procedure Raising;
var s: string;
begin
  s := StringOfChar('b', 1000000);
  for s[2] := 'a' to 'z' do
    if s[2] = 'c' then raise 'stop';
end;
var i, n: Integer;
begin
  n := 0;
  for i := 1 to 400 do n := n + ByCharacter + ByElement;
  for i := 1 to 400 do
    try
      Raising;
    except
      Inc(n);
    end;
  WriteLn(n);
end." 0 '2800'

# Under every limit from the least that lets the program start (below it
# the system's loader fails first) to enough to run it, a small script
# either runs or ends with "Fatal error: Out of memory" (status 217): the
# clean-up after a failed allocation allocates nothing, so it never ends in
# std::terminate.
printf 'uses strings;\nvar s: string; i: Integer;\nbegin\n  for i := 1 to 100 do s := s + IntToStr(i);\n  WriteLn(Length(s));\nend.\n' > tight.p
tight_fails=0
started=0
for limit in $(seq 6000 250 24000); do
  out=$( (ulimit -v "$limit"; exec timeout --kill-after=5 60 "$kq2" tight.p) 2>tight.err)
  rc=$?
  good=0
  { [ "$rc" = 0 ] && [ "$out" = 192 ]; } || { [ "$rc" = 217 ] && [ "$out" = 'Fatal error: Out of memory' ]; } && good=1
  [ "$good" = 1 ] && started=1
  if [ "$good" = 0 ] && [ "$started" = 1 ] &&
     ! grep -q -e 'error while loading shared libraries' -e 'cannot allocate TLS' tight.err; then
    echo "FAIL: tight limit $limit KB: status $rc"; printf '%s\n' "$out"; cat tight.err
    tight_fails=$((tight_fails + 1))
  fi
done
[ "$started" = 1 ] || { echo "FAIL: tight limits: the script never ran"; tight_fails=1; }
if [ "$tight_fails" = 0 ]; then echo "ok: tight_limits"; else fails=$((fails + 1)); fi

# 40 MB of comments: reading the text alone needs more than the 50 MB left.
python3 -c "
import sys
with open('large_text.p', 'w') as f:
    f.write('begin\n' + ('  // ' + 'x' * 95 + '\n') * 400000 + '  WriteLn(1);\nend.\n')
"
check large_text "" 217 'Fatal error: Out of memory' 50000

# A chain of a thousand operators over an operand of the wrong type is
# refused at that operand, in little memory: each level of the chain once
# worked the types of all the levels below it out again (making a type each
# time) and evaluated them again when folding, so that the compile took a
# gigabyte.  Each row: the name, the variables, the statement's start, the
# piece repeated before the operand, the operand, the piece repeated after
# it, and the message.
while IFS='|' read -r name vars start before operand after message; do
  python3 -c "
import sys
name, vars, start, before, operand, after = sys.argv[1:7]
with open(name + '.p', 'w') as f:
    f.write('var ' + vars + ';\nbegin\n  ' + start + before * 1000 + operand + after * 1000 + ';\nend.\n')
" "$name" "$vars" "$start" "$before" "$operand" "$after"
  check "$name" "" 2 "Compilation error: \"$message in file \"$name.p\"\"" 100000
done <<'CHAINS'
concat_chain|i: Integer; s: String|s := 'line 0 ' + ||i| + 'line'|Operator "Plus" not compatible with types "AnsiString" and "Int32" at line 3, column 18
not_chain|d: Double|d := |not |1.5||Operator "NOT" not compatible with "Extended" at line 3, column 4004
deref_chain|p: ^Integer; x: Integer|x := ||p|^|Operator "Deref" not compatible with "Int32" at line 3, column 10
procedure_sum|x: Integer|x := ||WriteLn(x)| + 1|Operator "Plus" not compatible with types "Unknown" and "Int64" at line 3, column 19
CHAINS

exit $((fails > 0))
