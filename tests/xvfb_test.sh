#!/usr/bin/env bash
# Two display fixtures at once (two build folders testing together): each
# gets a display of its own, and stopping one leaves the other alone.
set -u
script=$1
a=$(mktemp -d); b=$(mktemp -d)
up() { xwininfo -root -display ":$1" >/dev/null 2>&1; }
fail() {
  echo "FAIL: $*" >&2
  "$script" stop "$a"; "$script" stop "$b"; rm -rf "$a" "$b"; exit 1
}
"$script" start "$a" || fail "start a"
"$script" start "$b" || fail "start b"
na=$(cat "$a/xvfb.display"); nb=$(cat "$b/xvfb.display")
[ "$na" != "$nb" ] || fail "both on :$na"
up "$na" || fail ":$na is not up"
up "$nb" || fail ":$nb is not up"
"$script" start "$a" || fail "second start of a"
[ "$(cat "$a/xvfb.display")" = "$na" ] || fail "a second start moved a"
# Another server may take a freed number at once (other builds testing on
# the same machine), so a stopped display is judged by its server's process.
pb=$(cat "$b/xvfb.pid"); pa=$(cat "$a/xvfb.pid")
gone() { ! kill -0 "$1" 2>/dev/null; }
"$script" stop "$b"
up "$na" || fail ":$na went down with :$nb"
[ -S "/tmp/.X11-unix/X$na" ] || fail "the socket of :$na is gone"
gone "$pb" || fail ":$nb is still up after its stop"
"$script" stop "$a"
gone "$pa" || fail ":$na is still up after its stop"
rm -rf "$a" "$b"
echo "independent displays :$na and :$nb"
