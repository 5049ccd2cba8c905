#!/usr/bin/env bash
# Runs one plug-in case: copies the test plug-in into a private temporary
# folder as foo.so, copies CASE.p there as t.p, runs "KQ2 t.p" in that folder
# and compares standard output with CASE.out and the exit status with
# CASE.status (0 when absent).
#   CASE.variant  the build of foo.c to copy (full, nohook, missing,
#                 badheader), "notlib" for a file that is not a library, or
#                 "none" for no foo.so; full when absent
#   CASE.mode     "FILEMODE [FOLDERMODE]" set on foo.so and its folder
#   CASE.root     present: the case needs uid 0 (root, else a user namespace
#                 through "unshare -r"); skipped (77) when neither is there
# Usage: run_plugin_case.sh KQ2 PLUGINS_DIR CASE.p
set -u
kq2=$1
plugins=$2
case_p=$3
dir=$(cd "$(dirname "$case_p")" && pwd)
name=$(basename "$case_p" .p)

work=$(mktemp -d)
trap 'chmod 700 "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"

variant=full
[ -f "$dir/$name.variant" ] && read -r variant < "$dir/$name.variant"
case $variant in
  none) ;;
  notlib) printf 'not a library\n' > "$work/foo.so" ;;
  *)
    if [ ! -f "$plugins/$variant/foo.so" ]; then
      echo "missing plug-in build $plugins/$variant/foo.so"
      exit 1
    fi
    cp "$plugins/$variant/foo.so" "$work/foo.so"
    ;;
esac
[ -f "$work/foo.so" ] && chmod 755 "$work/foo.so"
if [ -f "$dir/$name.mode" ]; then
  read -r filemode foldermode < "$dir/$name.mode"
  chmod "$filemode" "$work/foo.so"
  [ -n "${foldermode:-}" ] && chmod "$foldermode" "$work"
fi
cp "$case_p" "$work/t.p"

runner=()
if [ -f "$dir/$name.root" ] && [ "$(id -u)" != 0 ]; then
  if unshare -r true 2>/dev/null; then
    runner=(unshare -r)
  else
    echo "skipped: needs uid 0 (root or unshare -r)"
    exit 77
  fi
fi

# kq2's pid file (written when the uid is 0) and log stay in the folder.
mkdir "$work/.run"
export KQ2_PID_DIR="$work/.run/" KQ2_LOG_FILE="$work/.run/kq2.log"

want=0
[ -f "$dir/$name.status" ] && read -r want < "$dir/$name.status"

(cd "$work" && timeout --kill-after=5 50 "${runner[@]}" "$kq2" t.p) </dev/null >"$work/.stdout" 2>"$work/.stderr"
rc=$?
if cmp -s "$dir/$name.out" "$work/.stdout"; then
  [ "$rc" = "$want" ] && exit 0
  echo "EXIT STATUS DIFFERS: $name: expected $want, got $rc"
else
  echo "OUTPUT DIFFERS: $name"
  diff -u --label expected --label actual "$dir/$name.out" "$work/.stdout"
fi
echo "--- standard error ---"
cat "$work/.stderr"
echo "--- exit code: $rc ---"
exit 1
