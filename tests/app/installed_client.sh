#!/usr/bin/env bash
# The client as `cmake --install` lays it out, into a prefix inside the build folder (where the
# build's own page program is close by): `tuka --help` points to a README the install holds,
# and without its page program the installed client says so and takes none from the build.
# Usage: installed_client.sh <build folder>
set -uo pipefail
build=$(realpath "$1")
prefix=$(mktemp -d "$build/stage-XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$prefix"
}
trap cleanup EXIT
fail() { echo "installed_client: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 || fail "the install failed: $(cat "$prefix/install.log")"
[ -x "$prefix/bin/tuka-page" ] || fail "the install has no bin/tuka-page"

help=$("$prefix/bin/tuka" --help) || fail "tuka --help failed"
readme=$(printf '%s\n' "$help" | grep -o '<prefix>/[^ ;)]*README[^ ;)]*' | head -1)
[ -n "$readme" ] || fail "tuka --help names no README: $help"
[ -f "$prefix/${readme#<prefix>/}" ] || fail "tuka --help names $readme, which the install does not hold"

rm "$prefix/bin/tuka-page"
# Nothing answers on port 9; the client starts headless and says what it lacks at once.
base=http://127.0.0.1:9
TUKA_HOME="$prefix/home" TUKA_HEADLESS=1 DISPLAY= WAYLAND_DISPLAY= TUKA_API_BASE=$base/api/v2 \
  TUKA_PAY_BASE=$base/pay/api/v2 TUKA_NAVTIME_BASE=$base/navtime TUKA_LOCATION_URL=$base/loc \
  TUKA_GEOCODER_URL=$base/geocoder "$prefix/bin/tuka" 2>"$prefix/errors" &
pid=$!
line="tuka: the page program tuka-page is not beside $prefix/bin, so web pages will not open; install it with the client"
for _ in $(seq 600); do
  grep -qF "$line" "$prefix/errors" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -qF "$line" "$prefix/errors" || fail "the installed client without its page program said: $(cat "$prefix/errors")"
echo "installed_client: --help names $readme; without its page program the client says so"
