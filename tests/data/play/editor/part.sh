# shellcheck shell=bash
# Editor: a battle composed in the editor on the village and saved as
# "MyBattle" (input.txt tells the road); the file holds the lines of that
# state (MyBattle.btl here) and the campaign tool accepts it; the saved
# battle is then chosen in the scenario selection and played to a
# surrender, whose debriefing shows the battle's text for an Allied major
# defeat.
play_part() {
  play editor input.txt 720 \
    "28:main_menu,58:editor,150:side_0,182:side_1,268:briefings,314:save_name,348:main_menu_again,395:selection,419:strategic,443:task_force,519:deployment,551:started,566:surrender,611:debriefing,649:main_menu_end"
  expect_status editor 0
  expect_no_log editor "^trace: tick 720$" "the game ran to its tick bound: the main menu's quit did not end it"
  expect_in_order editor "^trace: screen MainMenuScreen " "^trace: screen EditorScreen -1$" \
    "^trace: screen MainMenuScreen " "^trace: screen GameScreen 8$" "^trace: screen StrategicScreen 11$" \
    "^trace: screen TaskForceScreen 12$" "phase 3$" "class EventStartGame player 0$" \
    "class EventSurrender player 0$" "^trace: screen DebriefingScreen 14$" \
    "^trace: debriefing text A major defeat\. We have been driven from the field\.$" "^trace: screen MainMenuScreen "
  # The saved battle's groups at its start: each side's force and nothing
  # bought (the player buys none, and the computer's 75 points are below
  # its reserve's cost of 100).
  expect_in_order editor '^trace: start group 0 type 1001 owner 0 men "[^"]+"' \
    '^trace: start group 1 type 1002 owner 0 men "' '^trace: start group 2 type 13001 owner 1 men "' \
    '^trace: start group 3 type 13002 owner 1 men "'
  expect_no_log editor '^trace: start group 4 ' "a group was bought"
  local saved; saved=$(install_of editor)/game/save/custombattles/MyBattle.btl
  expect_file editor game/save/custombattles/MyBattle.btl
  cmp -s "$saved" "$PART_DIR/MyBattle.btl" ||
    fail "editor: MyBattle.btl differs from the expected lines: $(diff "$PART_DIR/MyBattle.btl" "$saved" | head -n 6 | tr '\n' ' ')"
  local check; check=$("$(tool_of qova-campaign)" check "$saved" --install "$(install_of editor)" 2>&1) ||
    fail "editor: qova-campaign check refused MyBattle.btl: $check"
  case "$check" in *" valid"*) ;; *) fail "editor: qova-campaign check said: $check" ;; esac
}
