#!/usr/bin/env bash
# Every script and program a person runs answers --help with its whole usage on stdout and
# status 0, and an option it does not know with a line naming it and status 2, wherever the
# option stands; a script does so before it builds, starts or touches anything (the build
# tools and the programs it would run are stand-ins here that leave a mark). The wrappers of
# a program know that program's options; `make help` names every target of the Makefile.
# Usage: tests/tools/help_and_options.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out err=$work/err marks=$work/marks
fail() { echo "$*"; failed=1; }

# Stand-ins: the build tools on PATH, and a build folder whose programs are all "built".
mkdir -p "$work/bin" "$work/build"
stand_in() { printf '#!/bin/sh\necho "$0 $*" >>"%s"\nexit 1\n' "$marks" >"$1"; chmod +x "$1"; }
for tool in cmake ninja make ctest apt-get sudo strace valgrind git; do stand_in "$work/bin/$tool"; done
for program in tuka tuka_demo tuka_cli devserver tuka-page; do stand_in "$work/build/$program"; done
touch "$work/build/CMakeCache.txt" "$work/build/CTestTestfile.cmake"
before=$(ls -lA --time-style=full-iso "$work/build")

check() {  # NAME ARGS-BEFORE... -- COMMAND...  (the options go after ARGS-BEFORE)
  local name=$1 lead=()
  shift
  while [ "$1" != -- ]; do lead+=("$1"); shift; done
  shift
  PATH="$work/bin:$PATH" "$@" "${lead[@]+"${lead[@]}"}" --help >"$out" 2>"$err" </dev/null
  local rc=$?
  # The whole usage: more than the one line a wrong use repeats.
  if [ $rc -ne 0 ] || ! grep -qi usage "$out" || [ "$(wc -l <"$out")" -lt 2 ]; then
    fail "$name ${lead[*]} --help: status $rc, stdout: $(head -c 200 "$out") stderr: $(head -c 200 "$err")"
  fi
  PATH="$work/bin:$PATH" "$@" "${lead[@]+"${lead[@]}"}" --bogus >"$out" 2>"$err" </dev/null
  rc=$?
  if [ $rc -ne 2 ] || ! grep -q -- '"--bogus"\|: --bogus' "$err"; then
    fail "$name ${lead[*]} --bogus: status $rc, stderr: $(head -c 300 "$err")"
  fi
}

# Every script, by its first line's interpreter; those that take a build folder first are
# asked with one too, and with a valid option before the wrong one.
for script in "$src"/scripts/*; do
  s=${script##*/}
  case $(head -n1 "$script") in
    *python3*) run=(python3 "$script") ;;
    *) run=(bash "$script") ;;
  esac
  check "scripts/$s" -- "${run[@]}"
  if "${run[@]}" --help 2>/dev/null | grep -q '\[build-dir\]'; then
    check "scripts/$s" "$work/build" -- "${run[@]}"
  fi
done
check scripts/cli "$work/build" --cancel --to x -- bash "$src/scripts/cli"
check scripts/demo "$work/build" --window --out x -- bash "$src/scripts/demo"
check scripts/idle-cpu "$work/build" 5 -- bash "$src/scripts/idle-cpu"
check scripts/fuzz-run a_fuzzer 1 2 -- bash "$src/scripts/fuzz-run"
for t in check-docs check-layers check-headers check-fuzzed-models; do check "tools/$t" -- python3 "$src/tools/$t"; done
# `make demo` and `make run` read their ARGS before they install, configure or build.
real_make=$(command -v make)
for target in demo run; do
  PATH="$work/bin:$PATH" "$real_make" --no-print-directory -C "$src" $target ARGS=--bogus >"$out" 2>"$err" </dev/null
  grep -q -- '"--bogus"' "$err" || fail "make $target ARGS=--bogus: $(head -c 300 "$err")"
done
if [ -s "$marks" ]; then fail "a script built or started something before reading its options:"; cat "$marks"; fi
after=$(ls -lA --time-style=full-iso "$work/build")
[ "$before" = "$after" ] || fail "a script touched the build folder: $(diff <(echo "$before") <(echo "$after"))"

# A script that hands its options to a program knows all of that program's.
for pair in run:tuka demo:tuka_demo cli:tuka_cli; do
  s=${pair%%:*} p=${pair#*:}
  [ -x "$build/$p" ] || continue
  said=$(bash "$src/scripts/$s" --help)
  for option in $("$build/$p" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    [ "$option" = --help ] || grep -q -- "$option" <<<"$said" || fail "scripts/$s --help does not name $p's $option"
  done
done

# The programs themselves.
for p in tuka tuka_demo tuka_cli devserver picture_diff tools/artwork/tuka_artwork window_demo; do
  [ -x "$build/$p" ] && check "$p" -- "$build/$p"
done

# `make help` names every target the Makefile declares.
help=$(make --no-print-directory -C "$src" help 2>&1) || fail "make help: $help"
for target in $(sed -n 's/^\.PHONY: *//p' "$src/Makefile"); do
  grep -q "^ *make $target\b\|^ *$target\b" <<<"$help" || fail "make help does not name $target"
done
exit $failed
