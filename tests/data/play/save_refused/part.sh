# shellcheck shell=bash
# A save that cannot be written is said on the screen that saved: the demo
# operation's debriefing (St Clair, given up at once) with the saves'
# folder made unwritable. Save game's OK must show "Unable to save" with the
# file and the reason over the debriefing, which stays; Next battle's own
# save must say the same, and only its box's OK leads on to the strategic
# map. No save is written, and the folder holds nothing new.
play_part() {
  local folder=game/save/operations
  play_start op input.txt 460 "280:save_popup,294:save_refused,360:next_refused,440:strategic"
  # Nobody may write there, not even a process that may write anywhere:
  # where permissions do not hold (root), the folder gives way to a file.
  chmod a-w "$(install_of op)/$folder"
  if touch "$(install_of op)/$folder/probe" 2>/dev/null; then
    rm -rf "$(install_of op)/$folder"
    echo "not a folder" > "$(install_of op)/$folder"
  fi
  play_wait op
  chmod u+w "$(install_of op)/$folder" 2>/dev/null
  expect_status op 0
  local refused='^trace: message 1 Unable to save game\\save\\operations\\default\.sav: [A-Z][a-z].*\.$'
  expect_in_order op "^trace: screen DebriefingScreen 14$" "$refused" "$refused" "^trace: screen StrategicScreen 11$"
  # The popup's box came while the debriefing was up: no other screen
  # between the debriefing and the strategic map.
  awk '/^trace: screen DebriefingScreen/{d=1; next} d && /^trace: screen /{print; exit}' "$(log_of op)" |
    grep -q "StrategicScreen" || fail "op: a screen came between the debriefing and the strategic map"
  expect_log op "^Unable to save game\\\\save\\\\operations\\\\default\\.sav: " "op: the log does not say the save failed"
  [ ! -e "$(install_of op)/$folder/default.sav" ] || fail "op: a save was written"
}
