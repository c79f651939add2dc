# shellcheck shell=bash
# One host process serves session after session, hosting again after each
# as a player would: a client whose names file differs (both told the
# mismatch), a client that goes into St Clair's battle and is killed there,
# one killed in the lobby, one that leaves by its Back, and a last one
# that stays. The clients join at once (the first two), 100 s, 30 s and
# 60 s after the host hosts again: every one with the host's data gets in
# and stays until it goes, and nobody is told of a lost connection but the
# host, once for each client killed. Both logs say why each session ended.
# Host and clients run on real time, as players' games do (the keep-alive
# counts real seconds).
#
# The lobby's client is killed 25 s after it joined: the host's first
# keep-alive question (30 s after its first wait) goes out before it learns
# of the loss (15 s of silence), and is never answered.

# Kills RUN's game outright, as a crash would, and waits for its runner.
kill_run() {
  local dir=$work/$PART/$1 game_pid
  game_pid=$(pgrep -P "$(cat "$dir/pid")" | head -n 1)
  [ -n "$game_pid" ] || stall "$1" "$1: no game to kill"
  kill -KILL "$game_pid"
  wait "$(cat "$dir/runner")"
  "$xvfb" stop "$dir/xvfb"
  touch "$dir/waited"
}

# RUN has quit by its script (the main menu's quit) and shut down.
quit_run() {
  play_wait "$1"
  expect_status "$1" 0
}

# Until RUN's log holds N lines matching REGEX (at most SECONDS).
wait_count() {
  local run=$1 pattern=$2 n=$3 seconds=$4 dir=$work/$PART/$1
  for _ in $(seq 1 $((seconds * 5))); do
    [ "$(grep -Ec -- "$pattern" "$dir/log.txt" 2>/dev/null)" -ge "$n" ] && return
    [ -f "$dir/status" ] && break
    sleep 0.2
  done
  stall "$run" "$run: fewer than $n lines match \"$pattern\" after $seconds s"
}

count_of() { grep -Ec -- "$2" "$(log_of "$1")"; }

# A client from its command line as NAME, joining the host on port.
start_client() {
  play_start "$1" "$2" 1000000 "" ARGS="client-127.0.0.1-$3" QOVA_NET_PORT="$port" QOVA_FAST=0
}

# RUN got into the session: its session is up and the host names it, and
# nobody was told of a lost connection meanwhile.
joined() {
  wait_log "$1" "^trace: session active 1$" 120
  wait_log host "^trace: chat $2 has joined the game\.$" 60
  # A session lost at the join is lost at once.
  sleep 5
  expect_no_log "$1" "$lost_line" "$1: its session was lost at the join"
  [ "$(count_of host "$lost_line")" = "$3" ] || fail "host: its session with $2 was lost at the join"
}

lost_line='^trace: message 1 Connection lost\. Press OK to abort\.$'
mismatch_line='^trace: message 1 Data files do not match\.  The game will abort\. \(Data\\Base\\GENames\.txt\)$'

play_part() {
  local two=$PART_DIR/../two_player host_script battle_script
  port=$(free_port)
  host_script=$(part_file host.txt)
  battle_script=$(part_file battle.txt)
  # The host's lines: its start and the mismatch, the two-player part's
  # road from the join to both starts (ten seconds later), the rest.
  {
    cat "$PART_DIR/host_start.txt"
    sed -n '/^10 wait has joined the game\.$/,/^260 wait class EventStartGame player 1$/p' "$two/host.txt" |
      sed 's/^10 wait has joined the game\.$/10 wait session active 1/' |
      awk '/^[0-9]+ / { $1 = $1 + 100 } { print }'
    cat "$PART_DIR/host_end.txt"
  } > "$host_script"
  sed '/^# The host surrenders/Q' "$two/client.txt" > "$battle_script"

  # The host plays every session: longer than one game's usual bound.
  PLAY_TIMEOUT=$((${PLAY_TIMEOUT:-600} * 3)) play_start host "$host_script" 1000000 "" ARGS=host-anna \
    QOVA_NET_PORT="$port" QOVA_FAST=0
  wait_log host "^trace: message 0 Initializing TCP/IP\. Please Wait\.$" 120

  # 1, at once: a client whose names file differs (a file of its own in
  # its copy, not the installation's through the link) is refused.
  start_client mismatch client_mismatch.txt mia
  local names
  names=$(find "$(install_of mismatch)" -ipath "*/data/base/genames.txt" | head -n 1)
  [ -n "$names" ] || fail "mismatch: no names file"
  { cat "$names"; printf 'Zed\r\n'; } > "$names.new" && mv "$names.new" "$names"
  wait_log mismatch "$mismatch_line" 120
  wait_count host "$mismatch_line" 1 30
  quit_run mismatch
  expect_no_log mismatch "$lost_line" "mismatch: told of a lost connection, not the mismatch"

  # 2, at once: a client through the menus into St Clair's battle, killed
  # ten seconds after both started.
  wait_count host "^trace: screen MPHostScreen 6$" 2 60
  play_start battle "$battle_script" 1000000 "" WITHOUT=game/battles/stclair.btl QOVA_NET_PORT="$port" QOVA_FAST=0
  wait_log battle "^trace: session active 1$" 120
  expect_no_log battle "$lost_line" "battle: its session was lost at the join"
  [ "$(count_of host "$lost_line")" = 0 ] || fail "host: its session with the battle's client was lost at the join"
  wait_log battle "class EventStartGame player 1$" 600
  wait_log host "class EventStartGame player 1$" 60
  sleep 10
  kill_run battle
  wait_count host "$lost_line" 1 30

  # 3, 100 s after hosting again: a client killed 25 s into the lobby.
  wait_count host "^trace: screen MPHostScreen 6$" 3 60
  sleep 100
  start_client lobby client_lobby.txt lob
  joined lobby lob 1
  sleep 20
  kill_run lobby
  wait_count host "$lost_line" 2 30

  # 4, 30 s after hosting again: a client that leaves by its Back.
  wait_count host "^trace: screen MPHostScreen 6$" 4 60
  sleep 30
  start_client quit client_quit.txt qui
  joined quit qui 2
  wait_log host "^trace: chat qui has left the game\.$" 60
  quit_run quit

  # 5, 60 s after the host's Back and hosting again: the last client stays
  # past a keep-alive question and its answer, and leaves; both quit.
  wait_count host "^trace: screen MPHostScreen 6$" 5 60
  sleep 60
  start_client final client_final.txt fin
  joined final fin 2
  quit_run final
  quit_run host
  expect_no_log final "$lost_line" "final: its session was lost"
  [ "$(count_of host "$lost_line")" = 2 ] || fail "host: its session with fin was lost"
  expect_log host "^trace: chat fin has left the game\.$"

  # Each session's end, in both logs, says why.
  # The client, running the mismatch first, may end the host's session by
  # leaving before the host runs it: the host's log then names the mismatch
  # next.
  expect_in_order host \
    "^Session ended: (data files do not match: Data\\\\Base\\\\GENames\.txt|mia left: the other machine closed its end)\.$" \
    "^Data files do not match: the first that differs is Data\\\\Base\\\\GENames\.txt$" \
    "^Session ended: .* left: the other machine went silent for 15 s, or gave this one up\.$" \
    "^Session ended: lob left: the other machine went silent for 15 s, or gave this one up\.$" \
    "^Session ended: qui left: the other machine closed its end\.$" \
    "^Session ended: fin left: the other machine closed its end\.$"
  expect_log mismatch "^Session ended: data files do not match: Data\\\\Base\\\\GENames\.txt\.$"
  expect_log quit "^Session ended: this player left it\.$"
  expect_log final "^Session ended: this player left it\.$"
}
