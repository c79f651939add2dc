# shellcheck shell=bash
# Editor: a battle composed in the editor on the village and saved as
# "MyBattle" (input.txt tells the road); the file holds the lines of that
# state (MyBattle.btl here) and the campaign tool accepts it; the saved
# battle is then chosen in the scenario selection and played to a
# surrender, whose debriefing shows the battle's text for an Allied major
# defeat.

# The editor lists every world of the installation (a test build's beside
# the game's own) in rows of 16 pixels from y 637, seven at a time, and its
# down arrow (876, 668) pages on six rows. input.txt clicks the village at
# ticks 66-68 (its row on the test build's list); this writes the script
# for the installation played: the down arrow's clicks the village's page
# takes, then its row, each click three ticks, by which everything after
# comes later. Sets script (its path) and late (those extra ticks).
input_for_installation() {
  local found place count
  found=$(listed_place models/world village.wld)
  [ -n "$found" ] || fail "editor: the installation has no models/world/village.wld"
  read -r place count <<< "$found"
  local first=0 pages=0
  while [ "$place" -ge $((first + 7)) ]; do
    first=$((first + 6 < count - 7 ? first + 6 : count - 7))
    pages=$((pages + 1))
  done
  late=$((3 * pages))
  script=$(part_file input.txt)
  awk -v pages="$pages" -v y=$((637 + 16 * (place - first) + 8)) -v late="$late" '
    /^#/ || !NF { print; next }
    $1 >= 66 && $1 <= 68 { if ($1 == 66) {
        for (p = 0; p < pages; ++p) {
          t = 66 + 3 * p
          print t " move 876 668"; print t + 1 " button-down 0"; print t + 2 " button-up 0"
        }
        t = 66 + late
        print t " move 600 " y; print t + 1 " button-down 0"; print t + 2 " button-up 0"
      }
      next }
    $1 > 68 { $1 += late }
    { print }' "$PART_DIR/input.txt" > "$script"
}

# SHOTS with every tick from 66 on LATE ticks later.
shots_later() {
  local late=$1 pair out=""
  IFS=, read -ra pairs <<< "$2"
  for pair in "${pairs[@]}"; do
    local tick=${pair%%:*}
    [ "$tick" -ge 66 ] && tick=$((tick + late))
    out+=${out:+,}$tick:${pair#*:}
  done
  echo "$out"
}

play_part() {
  local script late
  input_for_installation
  local bound=$((720 + late))
  play editor "$script" "$bound" "$(shots_later "$late" \
    "28:main_menu,58:editor,150:side_0,182:side_1,268:briefings,314:save_name,348:main_menu_again,395:selection,419:strategic,443:task_force,519:deployment,551:started,566:surrender,611:debriefing,649:main_menu_end")"
  expect_status editor 0
  expect_no_log editor "^trace: tick $bound$" "the game ran to its tick bound: the main menu's quit did not end it"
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
