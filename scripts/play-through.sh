#!/usr/bin/env bash
# Plays the whole game through from outside, part by part: each game process
# runs under an Xvfb of its own, on a fresh copy of the demo installation
# (hard links: the game replaces every file it writes whole), driven by an
# input script, with the trace on, a fixed seed, its screen-shots, a tick
# bound and a time-out. Each run's log is searched for missing files,
# sanitizer reports and dropped messages; then the part checks what it
# expects. One line per part: "PASS <part>" or "FAIL <part>: <reason>",
# followed on a failure by the last trace lines of the run that failed and
# each run's log beside its trace.
#
# Usage: scripts/play-through.sh [--game DIR] [--shots DIR] [--work DIR]
#                                [PART...]
#   --game   the demo installation with its qova (default build-test/game)
#   --shots  where the screen-shots go, one folder per part (default
#            <game>/../play-shots); CI keeps this folder
#   --work   the runs' installations and logs (default <game>/../play-work);
#            on the game's file system, so the copies can be hard links
#   PART     folders of tests/data/play (default: all of them), or the
#            path of a part's folder elsewhere
# Exit status 0 when every part passed, 1 otherwise, 2 for a bad command line.
#
# Adding a part: make a folder tests/data/play/<part>/ with the input
# scripts of its runs and a file part.sh, which the runner sources in a
# subshell of its own and which defines the function play_part. Inside
# play_part (PART_DIR is the part's folder):
#   play RUN INPUT TICKS [SHOTS] [VAR=VALUE...]
#       runs the game once as RUN on a fresh copy of the installation (or on
#       the copy named by INSTALL_OF=<earlier run> in the VARs, which then
#       carries on from that run's files): INPUT an input script of the
#       part's folder (or an absolute path; "-" for none), TICKS its
#       QOVA_QUIT_AFTER_TICKS, SHOTS
#       "TICK:NAME,TICK:NAME..." kept as <shots>/<part>/NAME.png; the VARs
#       go into its environment (they may replace QOVA_SEED=1 and
#       QOVA_FAST=4; QOVA_FAST=0 runs on real time). A free QOVA_NET_PORT is
#       chosen. After the run the log
#       is checked and each screen-shot must exist. PLAY_TIMEOUT (seconds,
#       default 600) bounds each run. Two more VARs: ARGS=WORDS, the
#       game's command line; WITHOUT=PATH, a file left out of the copy.
#   play_start RUN ...  as play, but RUN goes on in the background while
#                       the part starts another (two players): its checks
#                       come with
#   play_wait RUN       which waits until RUN has ended
#   wait_log RUN REGEX [SECONDS]  waits until a line of the running RUN's
#                         log matches (default at most 120 s)
#   keep_shots RUN NAME...  the screen-shots NAME.png that RUN's input
#                         script took ("shot" lines) kept with the part's
#   install_of RUN        prints the folder of RUN's installation copy
#   log_of RUN            prints RUN's log file
#   tool_of NAME          prints the path of the build's tool NAME
#                         (qova-campaign, qova-archive, ...)
#   listed_place FOLDER NAME  prints the place (0 first) of the file NAME
#                         among the files of the installation's FOLDER
#                         with its extension, in the game's order (without
#                         regard to case), and the count after a space:
#                         a part picks a file of a list by this, since a
#                         test build's installation lists more than the
#                         game's own files
#   part_file NAME        prints a path for a file the part writes (an
#                         input script made for this installation)
#   expect_status RUN N   RUN ended with exit status N
#   expect_log RUN REGEX [WHAT]          a line of RUN's log matches
#   expect_no_log RUN REGEX [WHAT]       no line of RUN's log matches
#   expect_in_order RUN REGEX...         lines matching each, in this order
#   expect_file RUN PATH  PATH (relative to RUN's installation) exists
#   allow_refused_files   the next run may log "Unable to open" and "File not
#                         found" (a part that refuses a file on purpose)
#   fail REASON           fails the part now
# The first failing check ends the part with its reason; a check that fails
# because a run stalled (its trace never reached the line) shows the last
# trace lines of that run. A new part is found by the runner and by CTest
# (tests/CMakeLists.txt registers one test per folder) on the next
# configure.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
game=$root/build-test/game
shots=""
work=""
parts=()
while [ $# -gt 0 ]; do
  case "$1" in
    --game) game=${2:?}; shift 2 ;;
    --shots) shots=${2:?}; shift 2 ;;
    --work) work=${2:?}; shift 2 ;;
    -*) echo "usage: $0 [--game DIR] [--shots DIR] [--work DIR] [PART...]" >&2; exit 2 ;;
    *) parts+=("$1"); shift ;;
  esac
done
game=$(cd "$game" 2>/dev/null && pwd) || { echo "play-through: no installation at $game" >&2; exit 2; }
[ -x "$game/qova" ] || { echo "play-through: $game/qova is missing" >&2; exit 2; }
shots=${shots:-$(dirname "$game")/play-shots}
work=${work:-$(dirname "$game")/play-work}
play_root=$root/tests/data/play
# The sanitizers as the tests have them, unless the caller set them.
: "${ASAN_OPTIONS:=detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
: "${UBSAN_OPTIONS:=print_stacktrace=1:halt_on_error=1}"
: "${LSAN_OPTIONS:=suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
xvfb=$root/tests/xvfb.sh
if [ ${#parts[@]} -eq 0 ]; then
  for dir in "$play_root"/*/; do [ -f "$dir/part.sh" ] && parts+=("$(basename "$dir")"); done
fi

# A UDP port nobody on this machine listens on, from a range of its own.
free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 20000))
    if ! ss -Huln "sport = :$port" 2>/dev/null | grep -q .; then echo "$port"; return; fi
  done
  echo 24999
}

# The last trace lines of a run before its shutdown that say what it did,
# and the last tick it ran.
last_trace() {
  local log; log=$(log_of "$1")
  awk '/^trace: shutdown 1 /{exit} /^trace: /' "$log" 2>/dev/null |
    grep -Ev '^trace: (tick [0-9]+|QV_Net::Update|Render)$' | tail -n 12 | sed 's/^/  | /'
  grep '^trace: tick [0-9]*$' "$log" 2>/dev/null | tail -n 1 | sed 's/^trace: /  | last /'
}

# On a failure, what each run of the part printed beside its trace (the
# game's log: errors, warnings, the sanitizers), its last lines.
game_logs() {
  local dir
  for dir in "$work/$PART"/*/; do
    [ -f "$dir/log.txt" ] || continue
    echo "  $(basename "$dir") (exit status $(cat "$dir/status" 2>/dev/null || echo none)), its log beside the trace:"
    grep -v '^trace: ' "$dir/log.txt" | tail -n 40 | sed 's/^/  : /'
  done
}

# State of the part being played (a subshell per part).
failure=""
stalled_run=""
refused_ok=0

fail() {
  failure=$1
  exit 1
}
stall() {  # a check that failed because RUN never got there
  stalled_run=$1
  fail "$2"
}

install_of() { echo "$work/$PART/$1/install"; }
log_of() { echo "$work/$PART/$1/log.txt"; }
tool_of() { echo "$(dirname "$game")/tools/$1/$1"; }
part_file() { mkdir -p "$work/$PART" && echo "$work/$PART/$1"; }
listed_place() {
  local folder=${1%/} name; name=$(tr '[:upper:]' '[:lower:]' <<< "$2")
  local depth; depth=$(($(tr -cd / <<< "$folder/" | wc -c) + 1))
  find "$game" -mindepth "$depth" -maxdepth "$depth" -type f -ipath "$game/$folder/*.${name##*.}" -printf '%f\n' |
    tr '[:upper:]' '[:lower:]' | LC_ALL=C sort |
    awk -v name="$name" '$0 == name { place = NR - 1 } END { if (place != "") print place, NR }'
}
allow_refused_files() { refused_ok=1; }

expect_status() {
  local got; got=$(cat "$work/$PART/$1/status" 2>/dev/null)
  [ "$got" = "$2" ] || stall "$1" "$1: exit status ${got:-none}, $2 expected"
}
expect_log() {
  grep -Eq -- "$2" "$(log_of "$1")" || stall "$1" "$1: ${3:-no line matches \"$2\"}"
}
expect_no_log() {
  ! grep -Eq -- "$2" "$(log_of "$1")" || fail "$1: ${3:-a line matches \"$2\"}: $(grep -Em1 -- "$2" "$(log_of "$1")")"
}
expect_in_order() {
  local run=$1 from=1 at; shift
  for pattern in "$@"; do
    at=$(tail -n +"$from" "$(log_of "$run")" | grep -En -m1 -- "$pattern" | cut -d: -f1)
    [ -n "$at" ] || stall "$run" "$run: no line matches \"$pattern\" after line $((from - 1))"
    from=$((from + at))
  done
}
expect_file() {
  [ -f "$(install_of "$1")/$2" ] || fail "$1: $2 was not written"
}

# Searches a finished run's log for what fails any part.
check_log() {
  local run=$1 log; log=$(log_of "$1")
  local patterns=('ERROR: AddressSanitizer' 'ERROR: LeakSanitizer' 'runtime error:' 'WARNING: .*Sanitizer'
                  'trace: message dropped')
  [ "$refused_ok" = 1 ] || patterns+=('Unable to open' 'File not found')
  for pattern in "${patterns[@]}"; do
    if grep -q -- "$pattern" "$log"; then fail "$run: the log holds \"$(grep -m1 -- "$pattern" "$log")\""; fi
  done
}

# Starts RUN in the background (the arguments of play); play_wait ends it.
play_start() {
  local run=$1 input=$2 ticks=$3 shotlist=${4:-}
  shift 3; [ $# -gt 0 ] && shift
  local dir=$work/$PART/$run from="" args="" without=() paired=0
  local vars=(QOVA_SEED=1 QOVA_FAST=4)
  for v in "$@"; do
    case "$v" in
      # A network game plays against another game, which goes on without it.
      QOVA_NET_PORT=*) paired=1; vars+=("$v") ;;
      INSTALL_OF=*) from=${v#INSTALL_OF=} ;;
      ARGS=*) args=${v#ARGS=} ;;
      WITHOUT=*) without+=("${v#WITHOUT=}") ;;
      *) vars+=("$v") ;;
    esac
  done
  rm -rf "$dir"; mkdir -p "$dir" "$shots/$PART"
  local install=$dir/install
  if [ -n "$from" ]; then
    [ -d "$(install_of "$from")" ] || fail "$run: no installation of run $from"
    cp -al "$(install_of "$from")" "$install" 2>/dev/null || cp -a "$(install_of "$from")" "$install"
  else
    cp -al "$game" "$install" 2>/dev/null || cp -a "$game" "$install"
    # What a player has not written yet.
    rm -f "$install/options.sav"
  fi
  local file
  for file in "${without[@]}"; do
    [ -f "$install/$file" ] || fail "$run: the installation has no $file to leave out"
    rm -f "$install/$file"
  done
  local script=""
  if [ "$input" != - ]; then
    case "$input" in
      /*) script=$input ;;
      *) script=$PART_DIR/$input ;;
    esac
    [ -f "$script" ] || fail "$run: no input script $input"
  fi
  local shotvar="" pair
  : > "$dir/shots"
  IFS=, read -ra pairs <<< "$shotlist"
  for pair in "${pairs[@]}"; do
    [ -n "$pair" ] || continue
    file=$shots/$PART/${pair#*:}.png
    rm -f "$file"
    echo "$file" >> "$dir/shots"
    shotvar+=${shotvar:+,}${pair%%:*}:$file
  done
  echo "$refused_ok" > "$dir/refused_ok"
  refused_ok=0
  "$xvfb" start "$dir/xvfb" || fail "$run: Xvfb did not start"
  local display; display=$(cat "$dir/xvfb/xvfb.display")
  (
    for _ in 1 2; do
      # shellcheck disable=SC2086 # the command line's words
      # The game's pid (timeout passes a TERM on to it), for a part that
      # fails while the run goes on.
      ( cd "$install" && echo "$BASHPID" > "$dir/pid" && exec env DISPLAY=":$display" SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
          LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0 \
          QOVA_INSTALL_PATH="$install" QOVA_TRACE=1 QOVA_QUIT_AFTER_TICKS="$ticks" \
          QOVA_NET_PORT="$(free_port)" ${script:+QOVA_INPUT_SCRIPT="$script"} \
          ${shotvar:+QOVA_SCREENSHOT="$shotvar"} "${vars[@]}" \
          timeout -k 10 "${PLAY_TIMEOUT:-600}" ./qova $args ) > "$dir/log.txt" 2>&1
      status=$?
      # The leak checker now and then fails in its own tracer at exit, which
      # says nothing of the game: such a run is played once more. A network
      # game cannot be: its partner has gone on, and a second start would
      # wait for it for ever. Its exit status is the checker's; the run
      # stands when the game had shut down to its last step.
      grep -q "LeakSanitizer has encountered a fatal error" "$dir/log.txt" || break
      if [ "$paired" = 1 ]; then
        if grep -q "^trace: shutdown 16 " "$dir/log.txt"; then
          echo "play-through: $run: the leak checker failed itself after the game shut down; this run is not checked for leaks"
          status=0
        fi
        break
      fi
    done
    echo "$status" > "$dir/status"
  ) &
  echo $! > "$dir/runner"
}

# Ends the runs a failed part left running, as closing their windows would.
stop_runs() {
  local dir
  for dir in "$work/$PART"/*/; do
    [ -f "$dir/runner" ] && [ ! -f "$dir/waited" ] || continue
    [ -f "$dir/status" ] || kill -TERM "$(cat "$dir/pid" 2>/dev/null)" 2>/dev/null
    wait "$(cat "$dir/runner")" 2>/dev/null
    "$xvfb" stop "$dir/xvfb"
    touch "$dir/waited"
  done
}

# Waits until RUN (play_start) has ended, then checks its log and shots.
play_wait() {
  local run=$1 dir=$work/$PART/$1
  wait "$(cat "$dir/runner")"
  "$xvfb" stop "$dir/xvfb"
  touch "$dir/waited"
  local status; status=$(cat "$dir/status" 2>/dev/null)
  refused_ok=$(cat "$dir/refused_ok")
  [ "$status" != 124 ] && [ "$status" != 137 ] ||
    stall "$run" "$run: timed out after ${PLAY_TIMEOUT:-600} s"
  check_log "$run"
  refused_ok=0
  local file
  while read -r file; do
    [ -s "$file" ] || stall "$run" "$run: no screen-shot $(basename "$file")"
  done < "$dir/shots"
}

play() {
  play_start "$@"
  play_wait "$1"
}

# Until a line of the running RUN's log matches (at most SECONDS, default
# 120): a run that follows another starts once that one is ready for it.
wait_log() {
  local run=$1 pattern=$2 seconds=${3:-120} dir=$work/$PART/$1
  for _ in $(seq 1 $((seconds * 5))); do
    grep -Eq -- "$pattern" "$dir/log.txt" 2>/dev/null && return
    [ -f "$dir/status" ] && break
    sleep 0.2
  done
  stall "$run" "$run: no line matches \"$pattern\""
}

# The shots RUN's input script took (its "shot" lines write them in its
# installation), kept with the part's: NAME.png each.
keep_shots() {
  local run=$1 name; shift
  for name in "$@"; do
    [ -s "$(install_of "$run")/$name.png" ] || stall "$run" "$run: no screen-shot $name.png"
    mv "$(install_of "$run")/$name.png" "$shots/$PART/$name.png"
  done
}

# One part in a subshell; its line, and the stalled run's last trace lines.
play_one() {
  PART=$(basename "$1")
  PART_DIR=$play_root/$1
  # A part elsewhere is named by its folder's path.
  case "$1" in */*) PART_DIR=$1 ;; esac
  [ -f "$PART_DIR/part.sh" ] || { echo "FAIL $1: no part $PART_DIR/part.sh"; return 1; }
  # Only this play's screen-shots are kept.
  rm -rf "${shots:?}/$PART"
  trap 'report' EXIT
  report() {
    stop_runs
    if [ -z "$failure" ]; then echo "PASS $PART"
    else
      echo "FAIL $PART: $failure"
      [ -n "$stalled_run" ] && last_trace "$stalled_run"
      game_logs
    fi
  }
  # shellcheck source=/dev/null
  . "$PART_DIR/part.sh"
  declare -F play_part >/dev/null || fail "part.sh defines no play_part"
  play_part
}

result=0
for part in "${parts[@]}"; do
  ( play_one "$part" ) || result=1
done
exit "$result"
