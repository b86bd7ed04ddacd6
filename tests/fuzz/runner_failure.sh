#!/usr/bin/env bash
# The fuzz runner on a target that fails: the failure names a file holding the input that
# failed, that file alone fails the same way, and the seed file alone repeats its whole run.
# Usage: runner_failure.sh <target that fails on inputs over 16 bytes>
set -uo pipefail
target=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds"
cd "$work" || exit 1  # a run without a prefix writes into the working folder
printf '0123456789abcdef' >"$work/seeds/sixteen"
fail() { echo "runner_failure: $*" >&2; exit 1; }

"$target" "$work/seeds/sixteen" >/dev/null 2>&1 || fail "the seed alone fails"

"$target" -mutations=200 -artifact_prefix="$work/out/" "$work/seeds" >"$work/run.out" 2>"$work/run.err" &&
  fail "a run with mutations that grow the seed passed"
cat "$work/run.err"
named=$(sed -n 's/^fuzz: .* failed; the input is in \([^;]*\);.*/\1/p' "$work/run.err")
[ -n "$named" ] || fail "the failure names no file"
[ -f "$named" ] || fail "$named does not exist"
[ "$(stat -c %s "$named")" -gt 16 ] || fail "$named does not hold the failing input"
case $named in "$work/out/failed-sixteen.mutation-"*) ;; *) fail "$named is not in the artifact folder" ;; esac

"$target" "$named" >/dev/null 2>"$work/again.err" && fail "$named alone does not fail"
grep -q "^fuzz: the seed of $named failed; the input is in failed-" "$work/again.err" ||
  fail "the rerun of $named says: $(cat "$work/again.err")"

cp "$named" "$work/first"
"$target" -mutations=200 -artifact_prefix="$work/alone/" "$work/seeds/sixteen" >/dev/null 2>"$work/alone.err" &&
  fail "the seed file alone passed"
again=$(sed -n 's/^fuzz: .* failed; the input is in \([^;]*\);.*/\1/p' "$work/alone.err")
[ "$(basename "$again")" = "$(basename "$named")" ] || fail "the seed file alone failed at $again, not $named"
cmp -s "$again" "$work/first" || fail "the seed file alone failed on another input"
echo "runner_failure: $named repeats the failure"
