# shellcheck shell=bash
# Operation and save: the demo operation (St Clair, then the Vire River)
# played from the main menu (input.txt tells the road). The first battle
# ends with the player's surrender, so the groups that come through are
# the computer's: the save holds them, and the second battle's start shows
# them with the same men. (The shortest time limit the scenario selection
# offers, fifteen minutes of game clock a battle, is longer than a run
# here may take.)
play_part() {
  play op input.txt 760 \
    "72:selection,96:strategic,122:task_force,196:deployment,230:started,330:debriefing,344:save_popup,370:save_name,378:saved,425:strategic_2,460:task_force_2,545:deployment_2,575:started_2,630:debriefing_2,680:main_menu"
  expect_status op 0
  expect_no_log op "^trace: tick 760$" "the game ran to its tick bound: the main menu's quit did not end it"
  expect_in_order op "^trace: screen GameScreen 8$" "^trace: screen StrategicScreen 11$" \
    "^trace: screen TaskForceScreen 12$" "^trace: message 0 Loading Battlefield\.\.\.$" \
    "class EventStartGame player 0$" "class OrderDefend player 0 groups 0 kind 0 " \
    "class EventSurrender player 0$" "^trace: screen DebriefingScreen 14$" \
    "^trace: screen StrategicScreen 11$" "^trace: screen TaskForceScreen 12$" \
    "^trace: message 0 Loading Battlefield\.\.\.$" "class EventStartGame player 0$" \
    "^trace: screen DebriefingScreen 14$" "^trace: screen MainMenuScreen "
  # The popup's name, and no other save than the one typed.
  expect_file op "game/save/operations/Run1.sav"
  [ ! -e "$(install_of op)/game/save/operations/defaultRun1.sav" ] || fail "op: the preset name was not erased"
  local tools=$game/../tools save dump
  save=$(install_of op)/game/save/operations/Run1.sav
  [ -x "$tools/qova-campaign/qova-campaign" ] || fail "no qova-campaign beside $game"
  # The save between the battles: the operation at its second entry, St
  # Clair (world 21) with the outcome of a surrender, an Allied major
  # defeat (4).
  dump=$("$tools/qova-campaign/qova-campaign" dump "$save" --install "$(install_of op)" 2>/dev/null)
  grep -q "^  current_operation 0 current_entry 1$" <<< "$dump" || fail "Run1.sav: entry 1 is not current"
  grep -q "^    world 21 outcome 4$" <<< "$dump" || fail "Run1.sav: no Allied major defeat on St Clair"
  # The first surviving group's men as the save names them, in order: the
  # second battle starts a group of them.
  local men
  men=$("$tools/qova-archive/qova-archive" dump "$save" 2>/dev/null |
    awk '/^full_group /{g++} g==1 && /^soldier /{s=1} g==1 && s && /^  name "/{sub(/^  name /,""); printf "%s ", $0; s=0}')
  men=${men% }
  [ -n "$men" ] || fail "Run1.sav holds no surviving soldier"
  grep -Fq "men $men" <(awk '/^trace: message 0 Loading Battlefield/{n++} n==2' "$(log_of op)" | grep '^trace: start group ') ||
    fail "the second battle starts no group of the saved men $men"
  # Load: a new process selects the saved "Run1" and reaches the second
  # battle's deployment on the players and men the save holds.
  play load load.txt 220 "70:load_selection,92:load_strategic,122:load_task_force,210:load_deployment" \
    INSTALL_OF=op
  expect_status load 0
  expect_in_order load "^trace: screen GameScreen 8$" "^trace: screen StrategicScreen 11$" \
    "^trace: screen TaskForceScreen 12$" "^trace: message 0 Loading Battlefield\\.\\.\\.$" \
    "class EventPhaseChange .*phase 3$"
}
