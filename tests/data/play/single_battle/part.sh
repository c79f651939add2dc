# shellcheck shell=bash
# Single battle: a demo battle played from the main menu to the debriefing
# and back (input.txt tells the road). St Clair: side 0 holds groups of the
# types 1001, 1001, 1002 and 1005 and buys its reserve's first entry, 1004
# (120 of its 200 points); the computer buys 13004.
play_part() {
  play battle input.txt 600 \
    "72:selection,96:strategic,122:task_force,130:bought,134:loading,188:briefing_ok,196:deployment,212:deployed,230:started,270:orders,284:surrender,330:debriefing,360:result_film,440:debriefing_back,474:soldier_detail,482:award_kind,492:award_given,520:debriefing_again,552:main_menu"
  expect_status battle 0
  expect_no_log battle "^trace: tick 600$" "the game ran to its tick bound: the main menu's quit did not end it"
  # The road through the screens.
  expect_in_order battle "^trace: screen MainMenuScreen " "^trace: screen GameScreen 8$" \
    "^trace: screen StrategicScreen 11$" "^trace: screen TaskForceScreen 12$" \
    "^trace: message 0 Loading Battlefield\.\.\.$" "^trace: screen InGameScreen 13$" "phase 3$" \
    "^trace: screen DebriefingScreen 14$" "^trace: screen VictoryVideoScreen -1$" \
    "^trace: screen DebriefingScreen 14$" "^trace: screen SoldierDetailScreen 14$" \
    "^trace: screen DebriefingScreen 14$" "^trace: screen MainMenuScreen "
  # The battle's groups at its start: the file's, the bought one, and the
  # computer's purchase, each with its men.
  expect_in_order battle '^trace: start group 0 type 1001 owner 0 men "[^"]+"' \
    '^trace: start group 1 type 1001 owner 0 men "' '^trace: start group 2 type 1002 owner 0 men "' \
    '^trace: start group 3 type 1005 owner 0 men "' '^trace: start group 4 type 1004 owner 0 men "'
  expect_log battle '^trace: start group [0-9]+ type 13004 owner 1 men "' "the computer bought no 13004"
  # The player's orders as executed: a deployment move (pace 3), the start,
  # a march (pace 1) and a fire order, then the surrender and the end.
  expect_in_order battle "class OrderMove player 0 groups 0 kind 3 point" "class EventStartGame player 0$" \
    "class OrderMove player 0 groups 0 kind 1 point" "class OrderAttackLocation player 0 groups 0 " \
    "class EventSurrender player 0$" "class EventEndBattle player 0$" "^trace: screen DebriefingScreen 14$"
}
