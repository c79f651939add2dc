# shellcheck shell=bash
# A host plays a battle of the player's own ("duel", game\save\custombattles)
# whose name the client holds for a battle of its own: the client does not
# let it be replaced, and both machines show "Data files do not match.  The
# game will abort." whatever box the client had open (its wait for the
# host). While the box is up a click behind it (the host's strategic map
# Next, the client's lobby Back) changes no screen; OK leads each to the
# multiplayer screen.
play_part() {
  local port duel="game/save/custombattles/duel.btl"
  port=$(free_port)
  play_start host host.txt 3000 "" ARGS=host-anna QOVA_NET_PORT="$port"
  mkdir -p "$(install_of host)/game/save/custombattles"
  cp "$game/game/battles/village.btl" "$(install_of host)/$duel"
  wait_log host "^trace: message 0 Initializing TCP/IP\. Please Wait\.$"
  play_start client client.txt 3000 "" ARGS=client-127.0.0.1-ben QOVA_NET_PORT="$port"
  mkdir -p "$(install_of client)/game/save/custombattles"
  cp "$game/game/battles/stclair.btl" "$(install_of client)/$duel"
  play_wait client
  play_wait host
  keep_shots host host_custom_battle host_mismatch host_mismatch_after_click host_multiplayer
  keep_shots client client_waiting client_mismatch client_mismatch_after_click client_multiplayer
  local run
  for run in host client; do
    expect_status "$run" 0
    expect_no_log "$run" "^trace: tick 3000$" "$run: the game ran to its tick bound: a wait held for ever"
    expect_in_order "$run" "^trace: message 1 Data files do not match\.  The game will abort\.$" \
      "^trace: screen MultiplayerScreen 5$"
    expect_no_log "$run" "^trace: screen TaskForceScreen" "$run: a click behind the box went through"
  done
  expect_log client "Scenario would replace the player's own battle, refused: game\\\\save\\\\custombattles\\\\duel\.btl"
  cmp -s "$game/game/battles/stclair.btl" "$(install_of client)/$duel" || fail "client: its own battle was replaced"
}
