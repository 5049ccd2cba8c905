# What bench/run and bench/carryover/run share; sourced, never run.
#
#   bench_scratch            makes $work, a scratch folder removed on exit,
#                            and points kq2's pid file and log into it
#                            (their defaults are /var/run/ and /var/log/kq2)
#   bench_programs DIR ARGS  sets programs: ARGS, or every NAME of DIR/NAME.p
#   ratio A B                A / B with two decimals, "-" when either is no time
#   geomean_rows COLUMN...   reads table rows on standard input and prints the
#                            row "geomean" with the geometric mean of each
#                            named column (1-based) over the rows that have a
#                            number there, "-" where none has

bench_scratch() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/kq2-run"
  export KQ2_PID_DIR="$work/kq2-run/" KQ2_LOG_FILE="$work/kq2-run/kq2.log"
}

bench_programs() {
  local dir=$1 p
  shift
  if [ "$#" -gt 0 ]; then
    programs=("$@")
  else
    programs=()
    for p in "$dir"/*.p; do programs+=("$(basename "$p" .p)"); done
  fi
}

ratio() {
  case "$1$2" in
    *[!0-9.]*|"") echo "-" ;;
    *) awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }' ;;
  esac
}

geomean_rows() {
  awk -v cols="$*" '
    BEGIN { n = split(cols, c, " ") }
    { for (i = 1; i <= n; i++) if ($c[i] ~ /^[0-9.]+$/ && $c[i] > 0) { s[i] += log($c[i]); k[i]++ } }
    END {
      printf "%-10s", "geomean"
      for (f = 2; f <= c[n]; f++) {
        v = ""
        for (i = 1; i <= n; i++) if (c[i] == f) v = (k[i] ? sprintf("%.2f", exp(s[i] / k[i])) : "-")
        printf " %12s", v
      }
      printf "\n"
    }'
}
