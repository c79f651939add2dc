#!/usr/bin/env bash
# The drawing tests' displays: two tests at once get two displays, a test
# after them takes a free one again instead of adding a server, a listing
# gets none, and stopping the pool ends every server it started.
set -u
here=$(cd "$(dirname "$0")" && pwd)
xvfb=$here/xvfb.sh; run=$here/with_display.sh
pool=$(mktemp -d)
fail() {
  echo "FAIL: $*" >&2
  "$xvfb" stop-pool "$pool"; rm -rf "$pool"; exit 1
}
up() { xwininfo -root -display "$1" >/dev/null 2>&1; }
# Waits up to ten seconds for a file to be written.
await() {
  for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

"$xvfb" start "$pool/0" || fail "start"
first=":$(cat "$pool/0/xvfb.display")"

# Each "test" writes its display, then holds it until its release file is
# there (or ten seconds pass).
hold() {  # name
  "$run" "$pool" bash -c 'echo "$DISPLAY" > "$1.display"
    for _ in $(seq 1 100); do [ -e "$1.release" ] && exit 0; sleep 0.1; done' _ "$pool/$1" &
}
hold a; hold b
await "$pool/a.display" || fail "test a got no display"
await "$pool/b.display" || fail "test b got no display"
da=$(cat "$pool/a.display"); db=$(cat "$pool/b.display")
[ "$da" != "$db" ] || fail "both tests on $da"
up "$da" || fail "$da is not up"
up "$db" || fail "$db is not up"
touch "$pool/a.release" "$pool/b.release"
wait

# Both free again: the next test takes one of them.
dc=$("$run" "$pool" bash -c 'echo "$DISPLAY"')
[ "$dc" = "$da" ] || [ "$dc" = "$db" ] || fail "a third test went to $dc, not $da or $db"
[ "$(find "$pool" -mindepth 1 -maxdepth 1 -name '[0-9]*' | wc -l)" = 2 ] || fail "the pool grew past two displays"
[ "$da" = "$first" ] || [ "$db" = "$first" ] || fail "the fixture's display $first went unused"

dl=$(DISPLAY=none "$run" "$pool" bash -c 'echo "$DISPLAY"' _ --gtest_list_tests)
[ "$dl" = none ] || fail "a listing got display $dl"

pids=$(cat "$pool"/[0-9]*/xvfb.pid)
"$xvfb" stop-pool "$pool"
for pid in $pids; do
  ! kill -0 "$pid" 2>/dev/null || fail "server $pid is still up after the pool's stop"
done
rm -rf "$pool"
echo "displays $da and $db side by side"
