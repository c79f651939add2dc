#!/usr/bin/env bash
# Runs a test program on the display xvfb.sh started: its number is in the
# given file (absent while the tests are only listed).
file=$1; shift
if [ -s "$file" ]; then export DISPLAY=":$(cat "$file")"; fi
exec "$@"
