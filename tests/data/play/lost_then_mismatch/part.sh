# shellcheck shell=bash
# The host plays a battle of the player's own, "mybattle", while the client
# holds "MyBattle" with other content (names match in any letter case).
# The client refuses it and ends its session first; the host hears that
# the connection was lost before it runs the frame with the mismatch, so
# "Connection lost. Press OK to abort." comes first and "Data files do not
# match.  The game will abort." takes its place. The host's Next on the
# strategic map was clicked just before, and Next is clicked again behind
# both boxes and after OK: none leads to the task forces or a battle; OK
# leads to the multiplayer screen on both machines.
#
# The order is the reporter's: the client runs ahead (fast clock) of the
# host (real time), so it runs each host frame as it arrives, while the
# host runs it at its own turn, up to 10 ticks later.

# The tick of the first line of RUN's log that matches, or nothing.
tick_of() {
  awk -v re="$2" '/^trace: tick [0-9]+$/ { tick = $3 } $0 ~ re { print tick; exit }' "$(log_of "$1")"
}

play_part() {
  local port own="game/save/custombattles"
  port=$(free_port)
  play_start host host.txt 3000 "" ARGS=host-anna QOVA_NET_PORT="$port" QOVA_FAST=0
  mkdir -p "$(install_of host)/$own"
  cp "$game/game/battles/village.btl" "$(install_of host)/$own/mybattle.btl"
  wait_log host "^trace: message 0 Initializing TCP/IP\. Please Wait\.$"
  play_start client client.txt 3000 "" ARGS=client-127.0.0.1-ben QOVA_NET_PORT="$port"
  mkdir -p "$(install_of client)/$own"
  cp "$root/tests/data/play/editor/MyBattle.btl" "$(install_of client)/$own/MyBattle.btl"
  play_wait client
  play_wait host
  keep_shots host host_custom_battle host_strategic_map host_lost host_mismatch host_mismatch_after_clicks \
    host_multiplayer
  keep_shots client client_mismatch client_multiplayer
  local run
  for run in host client; do
    expect_status "$run" 0
    expect_no_log "$run" "^trace: tick 3000$" "$run: the game ran to its tick bound: a wait held for ever"
  done

  # The road: Next in the tick of the scenario's frame (leading on 0.45 s,
  # 6 ticks, later), the connection lost while it is pending.
  local scenario lost
  scenario=$(tick_of host "^trace: event turn [0-9]+ class ScenarioData ")
  lost=$(tick_of host "^trace: message 1 Connection lost\. Press OK to abort\.$")
  [ -n "$scenario" ] && [ -n "$lost" ] || stall host "host: no scenario frame or no lost connection"
  [ "$lost" -ge $((scenario + 1)) ] && [ "$lost" -le $((scenario + 5)) ] ||
    fail "host: the connection was lost $((lost - scenario)) ticks after the scenario's frame, not while Next was pending: the road did not come about"
  expect_in_order host "^trace: screen StrategicScreen 11$" "^trace: message 1 Connection lost\. Press OK to abort\.$" \
    "^trace: session active 0$" "^trace: message 1 Data files do not match\.  The game will abort\.$" \
    "^trace: screen MultiplayerScreen 5$"
  expect_no_log host "^trace: screen TaskForceScreen" "host: a click or a pending Next led to the task forces"
  expect_no_log host "^trace: screen InGameScreen|Loading Battlefield" "host: it went into a battle"

  expect_in_order client "^trace: message 1 Data files do not match\.  The game will abort\.$" \
    "^trace: screen MultiplayerScreen 5$"
  expect_log client "Scenario would replace the player's own battle, refused: game\\\\save\\\\custombattles\\\\mybattle\.btl"
  cmp -s "$root/tests/data/play/editor/MyBattle.btl" "$(install_of client)/$own/MyBattle.btl" ||
    fail "client: its own battle was replaced"
}
