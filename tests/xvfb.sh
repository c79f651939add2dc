#!/usr/bin/env bash
# Starts or stops the virtual display the drawing tests use, with its state
# in the given folder. Xvfb picks a free display number itself and the
# number goes to <folder>/xvfb.display (with_display.sh reads it). Stopping
# ends only the server started here, which removes its own lock and socket;
# "stop-pool" stops the server of each numbered folder in the given one.
set -u
cmd=$1; dir=$2
pidfile=$dir/xvfb.pid; numfile=$dir/xvfb.display

ours() {  # the pid in the pid file is a live Xvfb
  [ -f "$pidfile" ] || return 1
  local pid; pid=$(cat "$pidfile")
  [ -n "$pid" ] && [ "$(ps -p "$pid" -o comm= 2>/dev/null)" = Xvfb ]
}

case "$cmd" in
  start)
    if ours && [ -s "$numfile" ]; then exit 0; fi
    mkdir -p "$dir" || exit 1
    rm -f "$pidfile" "$numfile" "$numfile.new"
    # Xvfb writes the number to fd 3 once it accepts connections.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp +extension GLX \
      3>"$numfile.new" >/dev/null 2>&1 &
    echo $! > "$pidfile"
    # A loaded machine can take many seconds to bring a server up: wait as
    # long as it lives, up to two minutes.
    for _ in $(seq 1 1200); do
      num=$(tr -dc 0-9 < "$numfile.new")
      if [ -n "$num" ] && [ "$(tail -c1 "$numfile.new")" = "" ]; then
        echo "$num" > "$numfile"; rm -f "$numfile.new"; exit 0
      fi
      ours || break
      sleep 0.1
    done
    # Leave no server behind that nobody will stop.
    if ours; then kill "$(cat "$pidfile")" 2>/dev/null; fi
    rm -f "$pidfile" "$numfile" "$numfile.new"
    echo "Xvfb did not start" >&2; exit 1 ;;
  stop)
    if ours; then
      pid=$(cat "$pidfile")
      kill "$pid"
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -f "$pidfile" "$numfile" "$numfile.new"; exit 0 ;;
  stop-pool)
    for slot in "$dir"/[0-9]*; do
      [ -d "$slot" ] && "$0" stop "$slot"
    done
    exit 0 ;;
esac
