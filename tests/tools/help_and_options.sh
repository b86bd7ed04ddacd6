#!/usr/bin/env bash
# Every script and program a person runs answers --help with its usage on stdout and status 0,
# and an option it does not know with a line naming it and status 2.
# Usage: tests/tools/help_and_options.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
failed=0
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
check() {  # NAME COMMAND...  (the command takes the option last)
  local name=$1
  shift
  "$@" --help >"$out" 2>"$err" </dev/null
  local rc=$?
  if [ $rc -ne 0 ] || ! grep -qi usage "$out"; then
    echo "$name --help: status $rc, stdout: $(head -c 200 "$out") stderr: $(head -c 200 "$err")"
    failed=1
  fi
  "$@" --no-such-option >"$out" 2>"$err" </dev/null
  rc=$?
  if [ $rc -ne 2 ] || ! grep -q -- "--no-such-option" "$err"; then
    echo "$name --no-such-option: status $rc, stderr: $(head -c 300 "$err")"
    failed=1
  fi
}
for s in build-figure fuzz-run idle-cpu install-deps suite-under-load update-docs; do
  check "scripts/$s" bash "$src/scripts/$s"
done
check scripts/page-syscalls python3 "$src/scripts/page-syscalls"
for t in check-docs check-layers check-headers check-fuzzed-models; do check "tools/$t" python3 "$src/tools/$t"; done
# The scripts that run a program take the build folder first and hand it the options.
for s in run demo cli; do
  [ -x "$build/$( [ $s = run ] && echo tuka || echo tuka_$s)" ] && check "scripts/$s" bash "$src/scripts/$s" "$build"
done
for p in tuka tuka_demo tuka_cli devserver picture_diff tools/artwork/tuka_artwork window_demo; do
  [ -x "$build/$p" ] && check "$p" "$build/$p"
done
exit $failed
