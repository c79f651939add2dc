# shellcheck shell=bash
# Two players over UDP on one machine: the host started from its command
# line as "host-anna", the client through the menus; a line of chat each
# way in the lobbies; the host chooses St Clair, which the client's copy
# lacks: it arrives by file transfer and the client's scenario selection
# follows read-only; both pass the strategic map and the task-force
# selection (the host first, with string 56, then string 57); in
# deployment each moves its first group, the host starts first and waits
# with string 59 until the client starts; the host surrenders; both
# debriefings show the same page and both logs the same end of battle;
# leave brings both back to their lobbies; the client leaves, and the host
# stays in its lobby, not told of a lost connection. Each game runs on its own
# installation copy, display and port; host.txt and client.txt wait for
# what the other game does, as each one's own trace shows it. Both log the
# state hash of every turn: deployment and battle must agree turn by turn.

# The turn hashes of deployment and battle (phases 3 and 4) of a run.
turn_hashes() { grep -E "^turn hash phase [34] " "$(log_of "$1")"; }

play_part() {
  local battle="game/battles/stclair.btl" port
  port=$(free_port)
  play_start host host.txt 3000 "" ARGS=host-anna QOVA_NET_PORT="$port" QOVA_TURN_HASHES=1
  # The client joins once the host's session is up: the update after the
  # one that showed the box.
  wait_log host "^trace: message 0 Initializing TCP/IP\. Please Wait\.$"
  play_start client client.txt 3000 "" WITHOUT="$battle" QOVA_NET_PORT="$port" QOVA_TURN_HASHES=1
  play_wait client
  play_wait host
  keep_shots host host_lobby_waiting host_lobby_joined host_selection host_task_force_waiting host_waiting_start host_debriefing host_lobby_again
  keep_shots client client_main_menu client_multiplayer_fields client_selection client_deployment client_debriefing client_lobby_again
  local run
  for run in host client; do
    expect_status "$run" 0
    expect_no_log "$run" "^trace: tick 3000$" "$run: the game ran to its tick bound: a wait held for ever"
  done

  # The lobbies: each side's line on both machines.
  for run in host client; do expect_in_order "$run" "^trace: chat hello ben$" "^trace: chat hi anna$"; done
  # The command line took the host past the main menu to its lobby.
  [ "$(grep -m2 "^trace: screen " "$(log_of host)" | tail -n 1)" = "trace: screen MPHostScreen 6" ] ||
    fail "host: the command line did not lead to the host lobby"
  expect_in_order host "^trace: screen MPHostScreen 6$" "^trace: session active 1$" "^trace: chat .* has joined the game\.$"
  expect_in_order client "^trace: screen MultiplayerScreen 5$" "^trace: session active 1$" "^trace: screen MPJoinScreen 7$"

  # The battle the client lacked: asked for once, written whole, loaded; the
  # selection followed the host's choice.
  expect_in_order client "Could not open file game\\\\battles\\\\stclair\.btl" \
    "class EventFileMissing player 1$" "^File transfer written: game\\\\battles\\\\stclair\.btl$" \
    "^trace: screen GameScreen 8$"
  cmp -s "$game/$battle" "$(install_of client)/$battle" || fail "client: $battle is not the host's, byte for byte"
  # Its own file, not a link to the installation it was copied from.
  [ ! -L "$(install_of client)/$battle" ] && [ "$(stat -c %h "$(install_of client)/$battle")" = 1 ] ||
    fail "client: $battle is not a file of its own"
  [ "$(grep -c "class EventFileMissing" "$(log_of client)")" = 1 ] || fail "client: the files were asked for more than once"
  expect_no_log client "^trace: screen MPHostScreen" "client: it went to the host lobby"

  # Both on the same road: the strategic map, the task forces (the host
  # first waits with string 56), the loading (string 57), deployment.
  for run in host client; do
    expect_in_order "$run" "^trace: screen GameScreen 8$" "^trace: screen StrategicScreen 11$" \
      "^trace: screen TaskForceScreen 12$" "class TaskForceData player 1$" \
      "^trace: message 0 Loading Battlefield\.\.\.$" "class EventPhaseChange player . phase 3$"
    # The host's force may reach the client before the client has opened
    # its scenario selection (while the battle still arrives): the host need
    # not wait for it there.
    expect_in_order "$run" "^trace: screen (MPHostScreen 6|MPJoinScreen 7)$" "class TaskForceData player 0$" \
      "class TaskForceData player 1$"
  done
  expect_in_order host "^trace: screen TaskForceScreen 12$" "^trace: message 0 Waiting for remote player\.\.\.$" \
    "^trace: message 0 Loading Battlefield\.\.\.$"

  # Each one's deployment move, executed on both machines; the host's start
  # first, with string 59 until the client's; the host's surrender ends it.
  for run in host client; do
    expect_log "$run" "class OrderMove player 0 groups 0 kind 3 point" "$run: the host's deployment move was not executed"
    expect_log "$run" "class OrderMove player 1 groups [0-9]+ kind 3 point" "$run: the client's deployment move was not executed"
    expect_in_order "$run" "class EventStartGame player 0$" "class EventStartGame player 1$" \
      "class EventSurrender player 0$" "^trace: battle end tick [0-9]+ hash [0-9a-f]+$" \
      "^trace: screen DebriefingScreen 14$"
  done
  # The box shows on the press, before the host's own event runs.
  expect_in_order host "^trace: message 0 Waiting for other player to finish deployment\.\.\.$" \
    "class EventStartGame player 1$"

  # One battle: every turn alike, the same end and the same page on both
  # machines.
  local apart
  [ -n "$(turn_hashes host)" ] || fail "host: no turn hashes"
  apart=$(diff <(turn_hashes host) <(turn_hashes client) | grep -m1 "^[<>]")
  [ -z "$apart" ] || fail "the machines part at their first differing turn: $apart"
  local host_end client_end host_page client_page
  host_end=$(grep -m1 "^trace: battle end tick" "$(log_of host)")
  client_end=$(grep -m1 "^trace: battle end tick" "$(log_of client)")
  [ "$host_end" = "$client_end" ] || fail "the battle's ends differ: host \"$host_end\", client \"$client_end\""
  host_page=$(grep -m1 "^trace: debriefing levels" "$(log_of host)")
  client_page=$(grep -m1 "^trace: debriefing levels" "$(log_of client)")
  [ -n "$host_page" ] || stall host "host: no debriefing page"
  [ "$host_page" = "$client_page" ] || fail "the debriefings differ: host \"$host_page\", client \"$client_page\""

  # Leave: both in their lobbies again, told of the other.
  expect_in_order host "^trace: screen DebriefingScreen 14$" "^trace: screen MPHostScreen 6$" \
    "^trace: chat .* has joined the game\.$"
  expect_in_order client "^trace: screen DebriefingScreen 14$" "^trace: screen MPJoinScreen 7$" \
    "^trace: chat .* has joined the game\.$"
  # Then the client leaves first, and both quit from their main menus.
  expect_in_order host "^trace: screen MPHostScreen 6$" "^trace: chat .* has left the game\.$" \
    "^trace: screen MainMenuScreen "
  # The host stays in its lobby, ready for another player: the client's
  # leaving is not taken for a lost connection (also under loss, where its
  # word of the end must not overtake what it sent last).
  expect_no_log host "^Net Remark: Processing Connection Lost event\.$" "host: the client's leaving was taken for a lost connection"
  expect_no_log host "^trace: message .*Connection lost\." "host: it showed the lost-connection message"
}
