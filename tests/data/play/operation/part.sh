# shellcheck shell=bash
# Operation and save: the demo operation (St Clair, then the Vire River)
# played from the main menu (input.txt tells the road). The first battle
# runs to its end by the rules: with the aid "capture ends the battle" on,
# the Germans hold every victory location of St Clair from the start, and
# the battle ends 120 s of game clock after it (1200 turns at the slow
# game speed's 100 ms a turn) while the player's groups defend their start
# line. So the player's groups come through: the save holds them, and the
# second battle starts them with the same men. The second battle ends with
# the player's surrender. (The shortest time limit the scenario selection
# offers, fifteen minutes of game clock a battle, is longer than a run here
# may take.) The run draws one frame in sixteen: the long quiet battle
# costs its drawing most, and the course is the same as at four.
play_part() {
  local try
  for try in 1 2 3; do
    play op input.txt 1930 \
      "72:selection,96:strategic,122:task_force,196:deployment,230:started,1400:countdown,1500:debriefing,1514:save_popup,1540:save_name,1548:saved,1595:strategic_2,1630:task_force_2,1715:deployment_2,1745:started_2,1800:debriefing_2,1850:main_menu" \
      QOVA_FAST=16
    # Now and then, on a loaded machine, the scenario selection has not
    # taken the script's click on the aid (the shot at tick 72 shows it
    # off), and the battle can never end by capture. Why is not known: the
    # run is played again (its log kept beside), and a third miss fails.
    grep -q "^trace: aid all_locations_win 1$" "$(log_of op)" && break
    echo "op: the click on the aid \"capture ends the battle\" was not taken (try $try)"
    cp "$(log_of op)" "$work/$PART/op-try$try-log.txt"
  done
  expect_log op "^trace: aid all_locations_win 1$" "the aid \"capture ends the battle\" was not switched on"
  expect_status op 0
  expect_no_log op "^trace: tick 1930$" "the game ran to its tick bound: the main menu's quit did not end it"
  expect_in_order op "^trace: screen GameScreen 8$" "^trace: screen StrategicScreen 11$" \
    "^trace: screen TaskForceScreen 12$" "^trace: message 0 Loading Battlefield\.\.\.$" \
    "class EventStartGame player 0$" "class OrderDefend player 0 groups 0 kind 0 " \
    "^trace: battle over reason victory_countdown$" "^trace: screen DebriefingScreen 14$" \
    "^trace: screen StrategicScreen 11$" "^trace: screen TaskForceScreen 12$" \
    "^trace: message 0 Loading Battlefield\.\.\.$" "class EventStartGame player 0$" \
    "class EventSurrender player 0$" "^trace: battle over reason surrender$" \
    "^trace: screen DebriefingScreen 14$" "^trace: screen MainMenuScreen "
  # The first battle's end was the game's, not the player's.
  ! awk '/^trace: screen DebriefingScreen/{exit} /class EventSurrender /{print}' "$(log_of op)" | grep -q . ||
    fail "op: the player surrendered in the first battle"
  # The popup's name, and no other save than the one typed.
  expect_file op "game/save/operations/Run1.sav"
  [ ! -e "$(install_of op)/game/save/operations/defaultRun1.sav" ] || fail "op: the preset name was not erased"
  local tools=$game/../tools save dump
  save=$(install_of op)/game/save/operations/Run1.sav
  [ -x "$tools/qova-campaign/qova-campaign" ] || fail "no qova-campaign beside $game"
  # The save between the battles: the operation at its second entry, St
  # Clair (world 21) with the outcome of the Germans' hold on the village,
  # an Allied major defeat (4).
  dump=$("$tools/qova-campaign/qova-campaign" dump "$save" --install "$(install_of op)" 2>/dev/null)
  grep -q "^  current_operation 0 current_entry 1$" <<< "$dump" || fail "Run1.sav: entry 1 is not current"
  grep -q "^    world 21 outcome 4$" <<< "$dump" || fail "Run1.sav: no Allied major defeat on St Clair"
  # Every surviving group's type and men as the save names them, in
  # order: the second battle starts each of them with the same men, and
  # the four groups the player took into St Clair as the player's.
  local groups type men starts of_type owned=0
  groups=$("$tools/qova-archive/qova-archive" dump "$save" 2>/dev/null |
    awk '/^full_group /{if (m != "") print t "\t" m; m=""; g=1; s=0; next}
         g && !s && /^  type_code /{t=$2}
         g && /^soldier /{s=1}
         g && s && /^  name "/{sub(/^  name /,""); m = m (m == "" ? "" : " ") $0; s=0}
         END{if (m != "") print t "\t" m}')
  starts=$(awk '/^trace: message 0 Loading Battlefield/{n++} n==2' "$(log_of op)" | grep '^trace: start group ')
  while IFS=$'\t' read -r type men; do
    [ -n "$men" ] || continue
    of_type=$(grep -F " type $type owner " <<< "$starts")
    grep -Fq " men $men" <<< "$of_type" || fail "the second battle starts no group of type $type with the saved men $men"
    if grep -Fq " type $type owner 0 men $men" <<< "$of_type"; then owned=$((owned + 1)); fi
  done <<< "$groups"
  [ "$owned" = 4 ] || fail "Run1.sav: $owned of the player's four groups came through to the second battle"
  # Load: a new process selects the saved "Run1" and reaches the second
  # battle's deployment on the players and men the save holds.
  play load load.txt 220 "70:load_selection,92:load_strategic,122:load_task_force,210:load_deployment" \
    INSTALL_OF=op
  expect_status load 0
  expect_in_order load "^trace: screen GameScreen 8$" "^trace: screen StrategicScreen 11$" \
    "^trace: screen TaskForceScreen 12$" "^trace: message 0 Loading Battlefield\\.\\.\\.$" \
    "class EventPhaseChange .*phase 3$"
}
