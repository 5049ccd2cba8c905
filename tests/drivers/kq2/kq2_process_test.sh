#!/usr/bin/env bash
# Process-level tests of kq2: the cases that need several files, files to
# inspect afterwards, or another user.  Each case runs in its own temporary
# folder, with kq2's log file and pid folder inside it.
#
#   kq2_process_test.sh CASE KQ2 PX_DECODE SOURCE_DIR
#
# Exit status 0 when the case passes, 77 when it cannot run here (skipped),
# 1 on a failure (every failed check is printed).
set -u
case_name=$1
kq2=$2
px_decode=$3
source_dir=$4

fails=0
fail() {
  echo "FAIL: $*"
  fails=$((fails + 1))
}
ok() { echo "ok: $*"; }
# expect WHAT WANT GOT
expect() {
  if [ "$2" == "$3" ]; then ok "$1"; else fail "$1"$'\n'"--- expected ---"$'\n'"$2"$'\n'"--- actual ---"$'\n'"$3"; fi
}
# expect_status WHAT WANT GOT
expect_status() {
  if [ "$2" -eq "$3" ]; then ok "$1: status $3"; else fail "$1: status $3, expected $2"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cd "$work" || exit 1
export KQ2_LOG_FILE=$work/log/kq2.log
export KQ2_PID_DIR=$work/run/
mkdir -p "$work/run"

# Starts "$@" in the background, with its own pid (not a wrapper's) in
# $bg_pid.
start_bg() {
  "$@" &
  bg_pid=$!
}
# Waits at most 60 seconds for the process start_bg started (then ends it);
# its status in $bg_rc.
wait_bg() {
  local i
  for ((i = 0; i < 3000; i++)); do
    kill -0 "$bg_pid" 2>/dev/null || break
    sleep 0.02
  done
  kill "$bg_pid" 2>/dev/null
  wait "$bg_pid"
  bg_rc=$?
}

# Runs kq2 with a time limit; standard output in $out, status in $rc.
run() {
  out=$(timeout --kill-after=5 30 "$kq2" "$@" 2>"$work/stderr")
  rc=$?
}

version_line='Vantrel v2.0.0 (LINUX,CPU64,X86_64,LITTLEENDIAN,OPENSSL,ASPELL,1200120)'

# ---------------------------------------------------------------------------
case_help() {
  local body
  body=$(
    cat <<EOF

$kq2 [options] sourcefile [options]
options:
  -g  compile to binary                   -t  syntax check only
  -v  version display                     -q  syntax & method check
  -?  this screen                         -h  history log

modifiers: (all are on by default)
  -a-  \$A- Assert Support Off             -m-  \$M- Auto-Initialization Off
  -b-  \$B- Boolean Short Circuit Off      -o-  \$O- Overflow Checking Off
  -c-  \$C- New C Operators Off            -p-  \$P- Auto-Properties Off
  -d-  \$D- Full Disposal Off              -r-  \$R- Range Protection Off
  -f-  \$F- Autoinvoke Functions Off       -s-  \$S- Enums Scoped Off
  -h-  \$H- Hint of unused variables Off   -x-  \$X- Extended Syntax Off
  -j-  \$J- Constant Address Off           -z-  \$Z- Case supports CONTINUE Off
  -l-  \$L- Lazy Semicolon Off           
EOF
  )
  # check_help WHAT FILE HISTORY(0/1)
  check_help() {
    local what=$1 file=$2 history=$3
    expect "$what: version line" "$version_line" "$(sed -n 1p "$file")"
    local i
    for i in 2 3 4; do
      [ -n "$(sed -n ${i}p "$file")" ] || fail "$what: notice line $i is empty"
    done
    expect "$what: help body" "$body" "$(sed -n 5,20p "$file")"
    if [ "$history" = 1 ]; then
      expect "$what: history heading" $'\nHistory:' "$(sed -n 21,22p "$file")"
      local releases
      releases=$(sed -n 23,38p "$file")
      [ "$(grep -cE '^ *[0-9]+\.[0-9]+ +[^ ]' <<<"$releases")" -eq 16 ] || fail "$what: sixteen release lines"
      grep -qE '^ *1\.0 ' <<<"$(sed -n 23p "$file")" || fail "$what: first release 1.0"
      grep -qE '^ *2\.0 ' <<<"$(sed -n 38p "$file")" || fail "$what: last release 2.0"
      expect "$what: line count" 39 "$(wc -l <"$file")"
    else
      expect "$what: line count" 21 "$(wc -l <"$file")"
    fi
    expect "$what: ends with an empty line" "" "$(tail -n 1 "$file")"
    expect "$what: last byte is a line feed" "0a" "$(tail -c 1 "$file" | xxd -p)"
  }

  # No arguments: the help without history; no pid file is attempted (the
  # pid folder does not exist) and no log folder is made.
  KQ2_PID_DIR=$work/missing/ KQ2_LOG_FILE=$work/logs/sub/kq2.log timeout 30 "$kq2" >"$work/help.txt"
  expect_status "no arguments" 0 $?
  check_help "no arguments" "$work/help.txt" 0
  [ ! -e "$work/logs" ] && ok "no log folder" || fail "no arguments made the log folder"

  local a
  for a in -h -hx -H; do
    timeout 30 "$kq2" $a >"$work/help.txt"
    expect_status "$a" 0 $?
    check_help "$a" "$work/help.txt" 1
  done
  # -h with a script prints the help and runs nothing.
  echo "begin WriteLn('ran') end." >t.p
  timeout 30 "$kq2" -h t.p >"$work/help.txt"
  check_help "-h t.p" "$work/help.txt" 1

  run -v -h
  expect_status "-v -h" 0 $rc
  expect "-v -h prints only the version line" "$version_line" "$out"
}

# ---------------------------------------------------------------------------
case_find_script() {
  echo "begin WriteLn(ExecFilename) end." >demo.pas
  run demo
  expect "demo.pas alone" "demo.pas" "$out"
  echo "begin WriteLn(ExecFilename) end." >demo.p
  run demo
  expect "demo.p wins over demo.pas" "demo.p" "$out"
  echo "begin WriteLn(ExecFilename) end." >demo
  run demo
  expect "an exact name wins" "demo" "$out"
  mkdir sub
  echo "begin WriteLn(ExecFilename) end." >sub/other.lap
  run sub/other
  expect "a folder and .lap" "sub/other.lap" "$out"
  echo "begin WriteLn(ExecFilename) end." >sub/upper.PAS
  run sub/upper
  expect ".PAS last" "sub/upper.PAS" "$out"
  run nothere
  expect_status "nothere" 3 $rc
  expect "nothere" "nothere not found." "$out"
  # A folder is not a script.
  mkdir folder
  run folder
  expect_status "a folder" 3 $rc
  expect "a folder" "folder not found." "$out"
  # A script longer than one read, from a file (read at its size) and
  # from a pipe (no size: read on in steps until the end).
  { echo "begin"; printf '{%200000s}\n' ''; echo "WriteLn('big') end."; } >big.p
  run big.p
  expect "a large script" "big" "$out"
  out=$(timeout --kill-after=5 30 "$kq2" /dev/stdin <big.p 2>"$work/stderr")
  expect "a large script from a pipe" "big" "$out"
  out=$(echo "begin WriteLn('small') end." | timeout --kill-after=5 30 "$kq2" /dev/stdin 2>"$work/stderr")
  expect "a small script from a pipe" "small" "$out"
}

# ---------------------------------------------------------------------------
case_no_script() {
  # The help without history, as kq2 alone prints it.
  local help args
  help=$(timeout 30 "$kq2")
  [ "$(printf '%s\n' "$help" | wc -l)" -eq 20 ] || fail "reference help: $(printf '%s\n' "$help" | wc -l) lines"
  echo "begin WriteLn('ran') end." >t.p
  # -? (with or without a script) and options without a script: the help,
  # status 0; nothing is compiled or run.
  for args in "-?" "-? t.p" "t.p -?" "-x-" "/" "-a -b-"; do
    run $args
    expect_status "kq2 $args" 0 $rc
    expect "kq2 $args prints the help" "$help" "$out"
  done
  # "-" names standard input, which kq2 does not read: refused with the
  # help, also beside a script.
  for args in "-" "- t.p" "t.p -"; do
    run $args
    expect_status "kq2 $args" 64 $rc
    expect "kq2 $args prints the help" "$help" "$out"
  done
}

# ---------------------------------------------------------------------------
case_chain() {
  cat >a.p <<'EOF'
var n: Integer;
begin
  n := 5;
  Chain.Store('n', n);
  Chain.Store('s', 'abc');
  Chain.Store('s', 'xy');
  Chain.Run('b');
  WriteLn('after');
end.
EOF
  cat >b.p <<'EOF'
begin
  WriteLn(Chain.ReadLongint('n'));
  WriteLn(Chain.ReadString('s'));
  WriteLn(Chain.VarExists('N'));
  WriteLn(ExecFilename);
end.
EOF
  run a
  expect_status "kq2 a" 0 $rc
  expect "kq2 a" $'5\nxy\nFalse\nb.p' "$out"
  run b
  expect_status "kq2 b" 0 $rc
  expect "kq2 b starts with an empty store" $'0\n\nFalse\nb.p' "$out"

  # A chained script that does not compile ends the chain with status 2.
  echo "begin Chain.Run('c') end." >a2.p
  echo "begin nosuch end." >c.p
  run a2
  expect_status "chained compile error" 2 $rc
  expect "chained compile error" 'Compilation error: "Unknown declaration "nosuch" at line 1, column 7 in file "c.p""' "$out"

  # Chaining back to the same script: a counter carried over ten cycles.
  cat >loop.p <<'EOF'
var n: Integer;
begin
  n := Chain.ReadLongint('n') + 1;
  if n < 10 then begin Chain.Store('n', n); Chain.Run('loop') end
  else WriteLn(n, ' ', Chain.VarExists('n'));
end.
EOF
  run loop.p
  expect "ten cycles" "10 True" "$out"
}

# ---------------------------------------------------------------------------
case_image() {
  mkdir sub
  printf "begin\r\n  WriteLn('hi')\r\nend." >demo.p
  run -g demo.p
  expect_status "-g demo.p" 0 $rc
  expect "-g prints two lines" 2 "$(printf '%s\n' "$out" | wc -l)"
  grep -q hi <<<"$out" && fail "-g ran the script"
  grep -qE '^Compiling Time: [0-9]+ms\.$' <<<"$(sed -n 1p <<<"$out")" && ok "compiling time line" ||
    fail "compiling time line: $out"
  local report size a b
  report=$(sed -n 2p <<<"$out")
  if [[ $report =~ ^Compiled\ successfully\ demo\.px\ ([0-9,]+)\ stack\ bytes,\ ([0-9,]+)\ executable\ size\.$ ]]; then
    a=${BASH_REMATCH[1]}
    b=${BASH_REMATCH[2]}
    size=$(stat -c %s demo.px)
    expect "executable size is the file size" "$(python3 -c "print(f'{$size:,}')")" "$b"
    [ "${a//,/}" -gt 22 ] && ok "stack bytes beyond the header" || fail "stack bytes $a"
    expect "stack bytes grouped" "$(python3 -c "print(f'{${a//,/}:,}')")" "$a"
  else
    fail "report line: $report"
  fi
  expect "image header" "21232f7573722f6c6f63616c2f62696e2f6b71780d0a" "$(xxd -p -l 22 demo.px)"
  "$px_decode" demo.px >doc.txt
  expect_status "decoding the image" 0 $?
  printf "begin\n  WriteLn('hi')\nend.\n" >want.txt
  cmp -s want.txt doc.txt && ok "image holds the source with LF line ends" ||
    fail "decoded source differs: $(xxd doc.txt)"

  # The image goes into the working folder.
  rm demo.px
  cp demo.p sub/demo.p
  run -g sub/demo.p
  expect_status "-g sub/demo.p" 0 $rc
  [ -f demo.px ] && [ ! -e sub/demo.px ] && ok "./demo.px written" || fail "-g sub/demo.p did not write ./demo.px"

  # A compile error writes no image.
  rm -f demo.px
  echo "begin nosuch end." >demo.p
  run -g demo.p
  expect_status "-g with a compile error" 2 $rc
  expect "-g with a compile error" 'Compilation error: "Unknown declaration "nosuch" at line 1, column 7 in file "demo.p""' "$out"
  [ ! -e demo.px ] && ok "no image after a compile error" || fail "an image was written after a compile error"

  # An image that cannot be written: status 217 after one "Fatal error: " line.
  echo "begin end." >demo.p
  mkdir demo.px
  run -g demo.p
  expect_status "unwritable image" 217 $rc
  expect "unwritable image: one fatal line" 1 "$(grep -c '^Fatal error: ' <<<"$out")"
  expect "unwritable image: it is the last line" "Fatal error: " "$(tail -n 1 <<<"$out" | cut -c1-13)"

  # A script named NAME.px in the working folder is never written over,
  # nor is one that the image's name reaches through a hard link.
  rmdir demo.px
  printf "begin\n  WriteLn('kept')\nend.\n" >src.px
  cp src.px want.txt
  run -g src.px
  expect_status "-g of a script named .px" 217 $rc
  expect "-g of a script named .px" "Fatal error: The image src.px would replace the script itself" "$out"
  cmp -s want.txt src.px && ok "the .px script is kept" || fail "the .px script was changed"
  ln want.txt linked.p
  ln want.txt linked.px
  run -g linked.p
  expect_status "-g of a hard-linked image name" 217 $rc
  cmp -s want.txt src.px && [ "$(stat -c %s linked.p)" = "$(stat -c %s src.px)" ] && ok "the linked script is kept" ||
    fail "the linked script was changed"
}

# ---------------------------------------------------------------------------
case_log() {
  local host line pid
  host=$(hostname)
  host=${host%%.*}
  # The log folder is made at start-up, with its missing parents.
  echo "begin end." >empty.p
  KQ2_LOG_FILE=$work/new/a/b/kq2.log timeout 30 "$kq2" empty.p
  [ -d "$work/new/a/b" ] && ok "log folder made" || fail "log folder not made"
  [ ! -e "$work/new/a/b/kq2.log" ] && ok "no log file without AppendToLog" || fail "log file made"

  mkdir -p log
  printf 'old line\n' >log/kq2.log
  echo "begin AppendToLog('x'); AppendToLog('y') end." >xy.p
  start_bg "$kq2" xy.p
  pid=$bg_pid
  wait_bg
  expect_status "AppendToLog" 0 $bg_rc
  expect "three lines" 3 "$(wc -l <log/kq2.log)"
  expect "the old line is kept" "old line" "$(sed -n 1p log/kq2.log)"
  line=$(sed -n 2p log/kq2.log)
  if [[ $line =~ ^[A-Z][a-z]{2}\ [0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}\ (.*)\ brelvox\[([0-9]+)\]:\ \{([0-9]+)\}\ x$ ]]; then
    expect "log host" "$host" "${BASH_REMATCH[1]}"
    expect "log pid" "$pid" "${BASH_REMATCH[2]}"
    expect "log thread id (the main thread)" "$pid" "${BASH_REMATCH[3]}"
  else
    fail "log line: $line"
  fi
  case $(sed -n 3p log/kq2.log) in *"} y") ok "second line" ;; *) fail "second line: $(sed -n 3p log/kq2.log)" ;; esac
  grep -q $'\r' log/kq2.log && fail "a CR in the log"

  # Control characters cannot start a line of their own.
  : >log/kq2.log
  echo "begin AppendToLog('a'#13#10'b'#9'c'#1#127'd') end." >esc.p
  run esc.p
  expect "escaped message: one line" 1 "$(wc -l <log/kq2.log)"
  case $(cat log/kq2.log) in
    *'} a\r\nb'$'\t''c\x01\x7Fd') ok "escaped message" ;;
    *) fail "escaped message: $(cat -A log/kq2.log)" ;;
  esac

  # A log file that cannot be opened: EInOutError reaches the script.
  : >afile
  echo "begin try AppendToLog('x') except WriteLn(Exception.ClassName) end end." >bad.p
  KQ2_LOG_FILE=$work/afile/kq2 run bad.p
  expect "unwritable log" "EInOutError" "$out"
  KQ2_LOG_FILE=$work/afile/kq2 run xy.p
  expect_status "unwritable log, not caught" 1 $rc

  # Writers side by side never interleave within a line.
  : >log/kq2.log
  cat >many.p <<'EOF'
var i: Integer; s: string;
begin
  s := '';
  for i := 1 to 300 do s := s + Chr(65 + i mod 26);
  for i := 1 to 200 do AppendToLog(s);
end.
EOF
  local pids=() p
  for p in 1 2 3 4; do
    start_bg "$kq2" many.p
    pids+=("$bg_pid")
  done
  for p in "${pids[@]}"; do
    bg_pid=$p
    wait_bg
  done
  expect "concurrent writers: every line" 800 "$(wc -l <log/kq2.log)"
  expect "concurrent writers: every line whole" 800 "$(grep -cE '^[A-Z][a-z]{2} .* brelvox\[[0-9]+\]: \{[0-9]+\} [A-Z]{300}$' log/kq2.log)"
}

# ---------------------------------------------------------------------------
# Runs BIN on a script waiting in ReadLn and checks, while it waits, that the
# pid file NAME in the pid folder holds its pid; then releases it and
# checks that the file is gone.
check_pid_while_running() {
  local bin=$1 name=$2 pid i
  rm -f in.fifo
  mkfifo in.fifo
  echo "var s: string; begin s := ReadLn; WriteLn('got ', s) end." >wait.p
  # (The fifo is opened by the background process, not by this shell.)
  "$bin" wait.p <in.fifo >wait.out &
  bg_pid=$!
  pid=$bg_pid
  exec 3>in.fifo
  for ((i = 0; i < 500; i++)); do
    [ -s "$work/run/$name" ] && break
    sleep 0.02
  done
  if [ -f "$work/run/$name" ]; then
    expect "$name holds the pid and a line feed" "$(printf '%s\n' "$pid" | xxd -p)" "$(xxd -p "$work/run/$name")"
  else
    fail "$name not written while the script runs"
  fi
  echo released >&3
  exec 3>&-
  wait_bg
  expect_status "$name: script" 0 $bg_rc
  expect "$name: script output" "got released" "$(tail -n 1 wait.out)"
  [ ! -e "$work/run/$name" ] && ok "$name removed at the end" || fail "$name left behind"
}

case_pid() {
  if [ "$(id -u)" -ne 0 ]; then
    # Not root: as this user no pid file is written (a missing pid folder
    # is never touched) ...
    echo "begin WriteLn('ran') end." >t.p
    KQ2_PID_DIR=$work/missing/ run t.p
    expect "unprivileged run" "ran" "$out"
    expect_status "unprivileged run" 0 $rc
    # ... and the root cases run in a user namespace where the uid is 0.
    if unshare -r true 2>/dev/null; then
      unshare -r bash "$0" pid_as_root "$kq2" "$px_decode" "$source_dir"
      return $?
    fi
    echo "SKIP: neither root nor user namespaces"
    return 77
  fi
  case_pid_as_root
  # A run as an unprivileged user writes no pid file.
  if id nobody >/dev/null 2>&1; then
    cp "$kq2" "$work/kq2n"
    chmod 755 "$work/kq2n"
    echo "begin WriteLn('ran') end." >t.p
    chmod 644 t.p
    out=$(KQ2_PID_DIR=$work/missing/ KQ2_LOG_FILE=$work/nolog/kq2.log timeout 30 \
      setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/kq2n" t.p)
    rc=$?
    expect "as nobody" "ran" "$out"
    expect_status "as nobody" 0 $rc
  fi
}

case_pid_as_root() {
  check_pid_while_running "$kq2" "$(basename "$kq2").pid"
  # The pid file is named after the executable.
  mkdir bin
  cp "$kq2" bin/kq2x
  check_pid_while_running "$work/bin/kq2x" kq2x.pid
  # No arguments: no pid file (a missing pid folder is not noticed).
  KQ2_PID_DIR=$work/missing/ run
  expect_status "no arguments" 0 $rc
  # A pid folder that does not exist: status 217 after one "Fatal error: " line.
  echo "begin WriteLn('ran') end." >t.p
  KQ2_PID_DIR=$work/missing/ run t.p
  expect_status "missing pid folder" 217 $rc
  case $out in
    "Fatal error: "*) ok "missing pid folder: fatal line" ;;
    *) fail "missing pid folder: $out" ;;
  esac
  expect "missing pid folder: one line" 1 "$(printf '%s\n' "$out" | wc -l)"
  # Halt ends the process from inside the run; the pid file goes too.
  echo "begin Halt(4) end." >halt.p
  run halt.p
  expect_status "Halt" 4 $rc
  [ ! -e "$work/run/$(basename "$kq2").pid" ] && ok "pid file removed after Halt" || fail "pid file left after Halt"
}

# ---------------------------------------------------------------------------
case_make_run() {
  cd "$source_dir" || return 1
  run examples/hello.p
  expect_status "examples/hello.p" 0 $rc
  expect "examples/hello.p" $'Hello from Vantrel 2.0.0\nRunning examples/hello.p' "$out"
  grep -qE 'kq2 examples/hello\.p' <<<"$(make -n run BUILD=build-none 2>/dev/null)" &&
    ok "make run runs kq2 examples/hello.p" || fail "make run does not run kq2 examples/hello.p"
}

# The system libraries behind single features (TLS, regular expressions,
# the speller, PDF compression, GUIDs) are loaded by the first script that
# uses one, never at process start.
case_lazy_libraries() {
  local pattern='lib(ssl|crypto|pcre2-8|aspell|z|uuid)\.so'
  # loaded_by SCRIPT: the feature libraries the dynamic loader opened.
  loaded_by() {
    LD_DEBUG=files timeout --kill-after=5 30 "$kq2" "$1" 2>&1 >/dev/null |
      grep -oE "file=[^ ]*$pattern[^ ]*" | sed 's/^file=//; s|.*/||; s/\.so.*/.so/' | sort -u | tr '\n' ' '
  }
  printf "begin\n  WriteLn('ok');\nend.\n" >plain.p
  run plain.p
  expect "one-line script" "ok" "$out"
  expect "libraries a one-line script loads" "" "$(loaded_by plain.p)"
  cat >regex.p <<'P'
uses expressions;
var R: TRegExpr;
begin
  R.Init;
  R.setExpression('a+');
  WriteLn(R.Exec('baa'), ' ', R.getMatch(0));
end.
P
  run regex.p
  expect "regular expression" "True aa" "$out"
  expect "libraries a regular expression loads" "libpcre2-8.so " "$(loaded_by regex.p)"
}

# Standard streams: one the process was started without never becomes a
# file the script opens, and output that cannot be written fails the run.
case_standard_streams() {
  cat >files.p <<'EOF'
var f: TextFile;
begin
  AssignText(f, 'data.txt');
  Rewrite(f);
  WriteLnText(f, 'file line');
  WriteLn('console line');
  FlushFiles;
  CloseText(f);
  AssignText(f, 'data.txt');
  Reset(f);
  WriteLn('[', ReadLn, '] [', ReadLnText(f), ']');
  CloseText(f);
end.
EOF
  timeout 30 "$kq2" files.p >&- 2>"$work/stderr"
  expect_status "standard output closed" 0 $?
  expect "the file holds only its own line" "file line" "$(cat data.txt)"
  out=$(timeout 30 "$kq2" files.p <&- 2>"$work/stderr")
  expect_status "standard input closed" 0 $?
  expect "the console reads nothing of the file" "console line"$'\n'"[] [file line]" "$out"

  printf "begin Write('hello'); end.\n" >short.p
  cat >flush.p <<'EOF'
begin
  WriteLn('hello');
  try
    FlushFiles;
  except
    Halt(3);
  end;
end.
EOF
  if [ -w /dev/full ]; then
    timeout 30 "$kq2" short.p >/dev/full 2>"$work/stderr"
    expect_status "output lost at the end of the run" 1 $?
    expect "the loss is told on standard error" 'Runtime error: "Disk Full"' "$(cat "$work/stderr")"
    timeout 30 "$kq2" flush.p >/dev/full 2>"$work/stderr"
    expect_status "FlushFiles on a full device raises" 3 $?
    # Output lost by a script that chains on: the chain ends as a failed run.
    printf "begin WriteLn('lost'); Chain.Run('chained_on'); end.\n" >chains_on.p
    printf "begin end.\n" >chained_on.p
    timeout 30 "$kq2" chains_on.p >/dev/full 2>"$work/stderr"
    expect_status "output lost before a chain" 1 $?
  fi
  # A filter that reads lines and writes them: once its reader is gone, the
  # output before a line's echo fails and the run ends with the error (it
  # went on reading and writing into the closed pipe without end).
  cat >filter.p <<'EOF'
var s: String;
begin
  repeat
    s := ReadLn;
    WriteLn('got ', s);
  until s = 'quit';
end.
EOF
  out=$( (yes abc | timeout 30 "$kq2" filter.p 2>"$work/stderr"; echo "status $?" >"$work/filter_status") | head -1)
  expect "the first line reaches the reader" "abc" "$out"
  expect "the filter ends with the write error" "status 1" "$(cat "$work/filter_status")"
  # A reader that goes after one byte: the run ends at the write that finds
  # the pipe closed, status 1, and tells it on standard error with the
  # run-time's message for the code (32) and the place, with and without crt.
  local many='var i: Integer;\nbegin\n  for i := 1 to 200000 do WriteLn(i);\nend.\n'
  printf "$many" >many.p
  printf "uses crt;\n$many" >many_crt.p
  for script in many.p many_crt.p; do
    (timeout 30 "$kq2" $script 2>"$work/stderr"; echo "status $?" >"$work/many_status") | head -c1 >/dev/null
    expect "$script into a closed pipe" "status 1" "$(cat "$work/many_status")"
    err=$(cat "$work/stderr")
    [[ $err =~ ^Runtime\ error:\ \"Unknown\ Run-Time\ error\ :\ 032\"\ at\ line\ [34],\ column\ [0-9]+\ in\ file\ \"$script\"$ ]] &&
      ok "$script: the closed pipe is told" || fail "$script: the closed pipe is told: $err"
  done
  if [ -w /dev/full ]; then
    printf 'a\nb\nquit\n' | timeout 30 "$kq2" filter.p >/dev/full 2>"$work/stderr"
    expect_status "a filter into a full device" 1 $?
    expect "the loss is told" 'Runtime error: "Disk Full" at line 4, column 10 in file "filter.p"' \
      "$(cat "$work/stderr")"
    # With crt every write goes out at once and raises where it fails: the
    # report of the error, which standard output cannot take, is told on
    # standard error.
    printf "uses crt;\nbegin\n  WriteLn('a');\nend.\n" >crt_out.p
    timeout 30 "$kq2" crt_out.p >/dev/full 2>"$work/stderr"
    expect_status "crt output into a full device" 1 $?
    expect "its error is told on standard error" 'Runtime error: "Disk Full" at line 3, column 3 in file "crt_out.p"' \
      "$(cat "$work/stderr")"
  fi
  run short.p
  expect_status "output written" 0 "$rc"
  expect "the text" "hello" "$out"
}

# ---------------------------------------------------------------------------
# ReadLn of a pipe or a file reads no further than its line: the LF of a
# CR LF belongs to the line, and what follows is left to the next reader
# (the child cat, or the script's own /dev/stdin).
case_line_ends() {
  cat >rest.p <<'EOF'
uses environment;
var i, n: Integer; s: String;
begin
  n := StrToInt(ParamStr(2));
  for i := 1 to n do
  begin
    s := ReadLn;
    WriteLn('[', s, ']');
  end;
  FlushFiles;
  ExecuteEx('/bin/cat', []);
end.
EOF
  # input (printf format), lines read, what the run writes (each line is
  # echoed as it is read, then shown in brackets; then cat's copy of the rest)
  local cases=(
    'a\r\nb\r\n|1|a\n[a]\nb\r\n'
    'a\r\n\r\nc\n|2|a\n[a]\n\n[]\nc\n'
    'a\r\r\nb|2|a\n[a]\n\n[]\nb'
    'a\rb\n|2|a\n[a]\nb\n[b]\n'
    'a\r|1|a\n[a]\n'
    'a\n\nb|1|a\n[a]\n\nb'
  )
  local c input lines want
  for c in "${cases[@]}"; do
    IFS='|' read -r input lines want <<<"$c"
    out=$(printf "$input" | timeout 30 "$kq2" rest.p "$lines" 2>"$work/stderr" | xxd -p)
    expect "pipe $input" "$(printf "$want" | xxd -p)" "$out"
    printf "$input" >in.txt
    out=$(timeout 30 "$kq2" rest.p "$lines" <in.txt 2>"$work/stderr" | xxd -p)
    expect "file $input" "$(printf "$want" | xxd -p)" "$out"
  done
  # A file's byte after a lone CR stays in the file.
  printf 'a\rb\n' >in.txt
  out=$(timeout 30 "$kq2" rest.p 1 <in.txt 2>"$work/stderr" | xxd -p)
  expect "file: the byte after a lone CR" "$(printf 'a\n[a]\nb\n' | xxd -p)" "$out"

  cat >devstdin.p <<'EOF'
var f: TextFile; s: String;
begin
  s := ReadLn;
  WriteLn('[', s, ']');
  AssignText(f, '/dev/stdin');
  Reset(f);
  while not EndOfText(f) do WriteLn('rest [', ReadLnText(f), ']');
end.
EOF
  out=$(printf 'a\r\nb\r\n' | timeout 30 "$kq2" devstdin.p 2>"$work/stderr")
  expect "the script's own /dev/stdin after a CR LF" "a"$'\n'"[a]"$'\n'"rest [b]" "$out"

  # Typed lines ended by a CR alone: the line ends at its CR without waiting
  # for what follows, and a LF that comes later is dropped by the next ReadLn.
  echo "var s: String; begin s := ReadLn; WriteLn('[', s, ']'); FlushFiles; s := ReadLn; WriteLn('[', s, ']') end." >two.p
  rm -f in.fifo
  mkfifo in.fifo
  # (The fifo is opened by the background process, not by this shell.)
  "$kq2" two.p <in.fifo >two.out 2>"$work/stderr" &
  bg_pid=$!
  exec 3>in.fifo
  printf 'a\r' >&3
  local i
  for ((i = 0; i < 500; i++)); do
    grep -q '^\[a\]$' two.out && break
    sleep 0.02
  done
  expect "the first line, its CR alone typed" "a"$'\n'"[a]" "$(cat two.out)"
  printf '\nb\n' >&3
  exec 3>&-
  wait_bg
  expect_status "CR-only lines" 0 $bg_rc
  expect "the LF after the CR is no empty line" "a"$'\n'"[a]"$'\n'"b"$'\n'"[b]" "$(cat two.out)"
}

# ---------------------------------------------------------------------------
status=0
case $case_name in
  help) case_help ;;
  find_script) case_find_script ;;
  no_script) case_no_script ;;
  chain) case_chain ;;
  image) case_image ;;
  log) case_log ;;
  pid) case_pid || status=$? ;;
  pid_as_root) case_pid_as_root ;;
  make_run) case_make_run ;;
  lazy_libraries) case_lazy_libraries ;;
  standard_streams) case_standard_streams ;;
  line_ends) case_line_ends ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
[ $status -eq 77 ] && exit 77
if [ $fails -ne 0 ]; then
  echo "$fails check(s) failed"
  exit 1
fi
[ $status -eq 0 ] || exit 1
echo "all checks passed"
