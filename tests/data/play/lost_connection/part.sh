# shellcheck shell=bash
# A game that goes away without a word (killed) while a session runs: in
# the lobbies (both from their command lines) and in the battle (both on
# the two-player part's road up to the start), the client killed and then
# the host. The one left shows the lost-connection message within 20 s of
# the kill (the bound docs/game.md gives), and its OK leads to the multiplayer
# screen. The battle's input scripts are the two-player part's, up to both
# starts, and then the OK on the message.
lost_bound=20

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

# Closes RUN's window (the game shuts down normally), then play_wait.
close_run() {
  local dir=$work/$PART/$1
  kill -TERM "$(cat "$dir/pid")"
  play_wait "$1"
  expect_status "$1" 0
}

# One pair: NAME, the host's and the client's input scripts, the client's
# command line (or none), the trace line both show when it is time, and
# the one killed (host or client).
kill_one() {
  local name=$1 host_script=$2 client_script=$3 client_args=$4 ready=$5 victim=$6 port survivor run
  survivor=host
  [ "$victim" = host ] && survivor=client
  port=$(free_port)
  play_start "${name}_host" "$host_script" 1000000 "" ARGS=host-anna QOVA_NET_PORT="$port"
  wait_log "${name}_host" "^trace: message 0 Initializing TCP/IP\. Please Wait\.$"
  play_start "${name}_client" "$client_script" 1000000 "" ${client_args:+ARGS=$client_args} QOVA_NET_PORT="$port"
  for run in host client; do wait_log "${name}_$run" "$ready" 600; done
  expect_no_log "${name}_$survivor" "Connection lost" "$survivor: lost the connection before the kill"
  kill_run "${name}_$victim"
  wait_log "${name}_$survivor" "^trace: message 1 Connection lost\. Press OK to abort\.$" "$lost_bound"
  wait_log "${name}_$survivor" "^trace: session active 0$" 5
  # Its OK: back to the multiplayer screen.
  local at
  at=$(grep -n -m1 "Connection lost" "$(log_of "${name}_$survivor")" | cut -d: -f1)
  for _ in $(seq 1 300); do
    tail -n +"$at" "$(log_of "${name}_$survivor")" | grep -q "^trace: screen MultiplayerScreen 5$" && break
    sleep 0.2
  done
  close_run "${name}_$survivor"
  expect_in_order "${name}_$survivor" "^trace: message 1 Connection lost\. Press OK to abort\.$" \
    "^trace: screen MultiplayerScreen 5$"
}

play_part() {
  local two=$PART_DIR/../two_player battle_host battle_client
  kill_one lobby_client "host_lobby.txt" "client_lobby.txt" client-127.0.0.1-ben \
    "^trace: chat ben has joined the game\.$|^trace: session active 1$" client
  kill_one lobby_host "host_lobby.txt" "client_lobby.txt" client-127.0.0.1-ben \
    "^trace: chat ben has joined the game\.$|^trace: session active 1$" host

  # The two-player road up to both starts, then the message's OK.
  battle_host=$work/$PART/host_battle.txt
  battle_client=$work/$PART/client_battle.txt
  mkdir -p "$work/$PART"
  sed '/^260 wait class EventStartGame player 1$/q' "$two/host.txt" > "$battle_host"
  sed '/^# The host surrenders/Q' "$two/client.txt" > "$battle_client"
  local ending
  for ending in "$battle_host" "$battle_client"; do
    printf '%s\n' "400 wait message 1 Connection lost. Press OK to abort." "410 move 512 437" "411 button-down 0" \
      "412 button-up 0" "414 move 1000 100" >> "$ending"
  done
  kill_one battle_client "$battle_host" "$battle_client" "" "class EventStartGame player 1$" client
  kill_one battle_host "$battle_host" "$battle_client" "" "class EventStartGame player 1$" host
}
