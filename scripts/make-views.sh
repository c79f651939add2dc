#!/usr/bin/env bash
# Renders the views the menus' backgrounds and the films are made from: the
# game itself draws its demo worlds under a virtual display (software GL),
# the camera placed by QOVA_VIEW and, for footage, moved by held camera keys
# of an input script while a screen-shot is saved every tick. Rendering
# takes minutes, so its outputs are kept in the sources (data/recipes/views)
# and the build only composes them (qova-bitmap's picture lines,
# qova-video --footage).
#
# Usage: scripts/make-views.sh [--game DIR] [--out DIR] [--frames DIR] [NAME...]
#   --game DIR    an installation with its qova (build/game), its tools
#                 beside it (build/tools)
#   --out DIR     where the views go (data/recipes/views)
#   --frames DIR  also keep each clip's frames there, to look at
#   NAME          only these views or clips (all of the tables below)
#
# Each view is a 512 x 384 PNG, about half the screen-shot each way (the
# menus lay it under veils and panels; half the size keeps the sources
# small); each clip a 640 x 480 MPEG-4 video at 15 frames a second (the
# game's tick), written by qova-video --pictures from the saved frames.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
game=$here/build/game
out=$here/data/recipes/views
frames=
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --game) game=$(cd "$2" && pwd); shift 2 ;;
    --out) out=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    -*) sed -n '2,20p' "$0"; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
video=$(dirname "$game")/tools/qova-video/qova-video
bitmap=$(dirname "$game")/tools/qova-bitmap/qova-bitmap
[ -x "$game/qova" ] || { echo "make-views: $game/qova: no game there" >&2; exit 1; }
for tool in "$video" "$bitmap"; do
  [ -x "$tool" ] || { echo "make-views: $tool: no such tool there" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Stills: NAME WORLD X,Y,Z,YAW,PITCH (QOVA_VIEW's numbers: yaw 180 looks
# along +z, a positive pitch looks down). A WORLD of the form battle:NAME
# plays the demo battle of tests/data/battles/demo/NAME.txt instead: its
# men and vehicles stand in the view once the battle has begun.
stills=(
  "village_road crossroads 262,26,150,200,9"
  "river_bridge rivercrossing 300,30,120,200,12"
  "platoon battle:crossroads 188,26,4,185,13"
)
# Clips: NAME WORLD X,Y,Z,YAW,PITCH TICKS KEYS: the camera keys held from
# the first tick (DirectInput codes: 29 Ctrl slows every move to a quarter,
# 17 W forward, 18 E sideways to the right, 30 A turns left, 19 R rises).
clips=(
  "platoon_glide battle:crossroads 198,26,2,185,12 90 29,18"
  "river_glide rivercrossing 250,34,90,200,14 90 29,17,19"
)
# A battle's first ticks: the briefing's OK, the HUD panel put away by the
# toolbar's first button, the jump map (J) and the messages (I) hidden,
# the cursor parked in the toolbar's strip, which is cut away; the battle
# begins at its tick 150, and the deployment's lines go with it.
battle_start=180
battle_input='0 move 512 384
20 move 694 486
21 button-down 0
22 button-up 0
30 move 10 10
31 button-down 0
32 button-up 0
40 key-down 36
41 key-up 36
44 key-down 23
45 key-up 23
48 move 1012 12'
# The part of a battle's frame kept: 4:3 below the toolbar's strip.
battle_part="28 24 996 750"

wanted() {
  [ ${#names[@]} -eq 0 ] && return 0
  local n; for n in "${names[@]}"; do [ "$n" = "$1" ] && return 0; done
  return 1
}

displays=$(mktemp -d)
work=$(mktemp -d)
trap '"$here/tests/xvfb.sh" stop "$displays"; rm -rf "$displays" "$work"' EXIT
"$here/tests/xvfb.sh" start "$displays"
export DISPLAY=":$(cat "$displays/xvfb.display")" ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy
# A test build's game: system libraries leak at exit, which is no failure here.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

# Runs the game on a copy of the installation (its options stay out of the
# build) in the folder $run; the environment names the world and the view.
play() {
  local world=$1 view=$2 ticks=$3 script=$4 run=$5 what
  rm -rf "$run"; mkdir -p "$run"
  cp -al "$game/." "$run/" 2>/dev/null || cp -a "$game/." "$run/"
  if [ "${world#battle:}" != "$world" ]; then
    what=QOVA_BATTLE=$here/tests/data/battles/demo/${world#battle:}.txt
  else
    what="QOVA_WORLD=models\\world\\$world.wld"
  fi
  ( cd "$run" && env "$what" QOVA_VIEW="$view" QOVA_FAST=1 \
      QOVA_INPUT_SCRIPT="$script" QOVA_QUIT_AFTER_TICKS="$ticks" timeout 600 ./qova ) > "$run.log" 2>&1 \
    || { echo "make-views: the game failed on $world (log $run.log)" >&2; tail -5 "$run.log" >&2; exit 1; }
}

# The first tick of the view and the part of the frame kept, by world.
first_tick() { if [ "${1#battle:}" != "$1" ]; then echo "$battle_start"; else echo 2; fi; }
frame_part() { if [ "${1#battle:}" != "$1" ]; then echo "$battle_part"; else echo "0 0 1024 768"; fi; }

for line in "${stills[@]}"; do
  read -r name world view <<< "$line"
  wanted "$name" || continue
  script=$work/$name.txt
  first=$(first_tick "$world")
  # The land window and the trees follow the camera a tick after it moves.
  if [ "$first" -gt 2 ]; then echo "$battle_input" > "$script"; else echo "0 move 512 384" > "$script"; fi
  echo "$((first + 6)) shot $name.png" >> "$script"
  play "$world" "$view" "$((first + 8))" "$script" "$work/run"
  printf 'size 512 384\npicture 0 0 512 384 %s "%s.png"\n' "$(frame_part "$world")" "$name" > "$work/run/half.txt"
  "$bitmap" make "$work/run/half.txt" "$out/$name.png"
  echo "view $name: $out/$name.png"
done

for line in "${clips[@]}"; do
  read -r name world view ticks keys <<< "$line"
  wanted "$name" || continue
  script=$work/$name.txt
  first=$(first_tick "$world")
  {
    if [ "$first" -gt 2 ]; then echo "$battle_input"; else echo "0 move 512 384"; fi
    # Still ticks first, as for a view; then the keys, a frame a tick.
    for k in ${keys//,/ }; do echo "$first key-down $k"; done
    for ((t = first; t < first + ticks; ++t)); do printf '%d shot frame_%03d.png\n' "$t" "$((t - first))"; done
  } > "$script"
  play "$world" "$view" "$((first + ticks + 1))" "$script" "$work/run"
  mkdir -p "$work/frames_$name"
  # Each frame's kept part at the clip's size.
  for f in "$work/run"/frame_*.png; do
    printf 'size 640 480\npicture 0 0 640 480 %s "%s"\n' "$(frame_part "$world")" "$(basename "$f")" > "$work/run/part.txt"
    "$bitmap" make "$work/run/part.txt" "$work/frames_$name/$(basename "$f")"
  done
  "$video" --size 640x480 --rate 15 --quality 4 --plain 0,0,0 --pictures "$work/frames_$name" "$out/$name.avi" >/dev/null
  if [ -n "$frames" ]; then mkdir -p "$frames/$name" && cp "$work/frames_$name"/*.png "$frames/$name/"; fi
  echo "clip $name: $out/$name.avi ($(ls "$work/frames_$name" | wc -l) frames)"
done
