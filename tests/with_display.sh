#!/usr/bin/env bash
# Runs a drawing test on a display of its own, so that drawing tests run side
# by side as the others do. The displays are a pool in the given folder, one
# numbered folder per Xvfb (xvfb.sh); the fixture starts the first. A test
# takes the first display no other test holds, or adds one to the pool when
# all are held, and holds it through a lock its programs inherit: the
# display is free again once the test and everything it started have ended.
# Listing the tests, or a run without the fixture, gets no display.
set -u
pool=$1; shift
xvfb=$(dirname "$0")/xvfb.sh
for arg in "$@"; do
  if [ "$arg" = --gtest_list_tests ]; then exec "$@"; fi
done
[ -s "$pool/0/xvfb.display" ] || exec "$@"

# The display of the slot whose lock is open on fd 9: (re)started when its
# server is gone, without handing the lock to the server.
# The leak checker now and then fails in its own thread tracer as the test
# program exits ("Tracer caught signal 11"), more often on a loaded machine
# and in programs that start the window, sound and input threads; that says
# nothing of the program. Such a run is repeated twice; when the checker
# fails itself every time, the test runs once more without it and says so,
# and its own checks decide. A leak the checker reports still fails.
checker_failed() { grep -q "LeakSanitizer has encountered a fatal error" "$1"; }
run_on() {
  "$xvfb" start "$1" 8>&- 9>&- || exit 1
  DISPLAY=":$(cat "$1/xvfb.display")"
  export DISPLAY
  exec 8>&-
  local out rc try
  out=$(mktemp) || exit 1
  "${@:2}" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  for try in 2 3; do
    [ "$rc" -ne 0 ] && checker_failed "$out" || break
    echo "with_display.sh: the leak checker failed itself; run $try"
    "${@:2}" 2>&1 | tee "$out"
    rc=${PIPESTATUS[0]}
  done
  if [ "$rc" -ne 0 ] && checker_failed "$out"; then
    echo "with_display.sh: the leak checker failed itself three times; this run is not checked for leaks"
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "${@:2}"
    rc=$?
  fi
  rm -f "$out"
  exit "$rc"
}

slots() { find "$pool" -mindepth 1 -maxdepth 1 -name '[0-9]*' -printf '%f\n' | sort -n; }

for n in $(slots); do
  exec 9>>"$pool/$n/lock"
  if flock -n 9; then run_on "$pool/$n" "$@"; fi
  exec 9>&-
done

# Every display is held: a new one, numbered under the pool's own lock and
# locked before it appears under its number.
exec 8>>"$pool/lock"
flock -w 120 8 || { echo "the display pool in $pool stays locked" >&2; exit 1; }
n=$(( $(slots | tail -n 1) + 1 ))
new=$(mktemp -d "$pool/new.XXXXXX") || exit 1
exec 9>>"$new/lock"
flock -n 9 && mv "$new" "$pool/$n" || { echo "cannot add display $n to $pool" >&2; exit 1; }
run_on "$pool/$n" "$@"
