#!/usr/bin/env bash
# Starts or stops the virtual display the drawing tests use.
set -u
cmd=$1; num=$2; pidfile=$3
case "$cmd" in
  start)
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then exit 0; fi
    rm -f "/tmp/.X${num}-lock" "/tmp/.X11-unix/X${num}" 2>/dev/null
    Xvfb ":$num" -screen 0 1280x1024x24 -nolisten tcp +extension GLX >/dev/null 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X${num}" ] && exit 0
      sleep 0.1
    done
    echo "Xvfb :$num did not start" >&2; exit 1 ;;
  stop)
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
    rm -f "$pidfile"; exit 0 ;;
esac
