# shellcheck shell=bash
# A battle file cut short (the first 6,000 bytes of the crossroads, without
# its victory locations, briefings and victory texts) lies among the
# battles as "broken": the scenario selection lists it, but chosen it is
# refused: Next shows the corrupt-scenario box with its name, no screen
# follows, and after OK the screen is still the scenario selection. The
# log names the file and what it lacks; the file stays as it was.
play_part() {
  local place row input
  # Its place in the list once it is there, in the game's order (as
  # listed_place has it), among the installation's battles.
  place=$(find "$game/game/battles" -mindepth 1 -maxdepth 1 -type f -iname '*.btl' -printf '%f\n' |
    { cat; echo broken.btl; } | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort | grep -n '^broken\.btl$' | cut -d: -f1)
  [ -n "$place" ] || fail "no place for broken.btl in the list"
  place=$((place - 1))
  [ "$place" -lt 12 ] || fail "broken.btl is not among the first twelve battles listed"
  row=$((258 + 21 * place))
  input=$(part_file input.txt)
  sed "s/@ROW@/$row/" "$PART_DIR/input.txt" > "$input"
  play_start choose "$input" 200 "80:selected,110:refused,150:after_ok"
  head -c 6000 "$game/game/battles/crossroads.btl" > "$(install_of choose)/game/battles/broken.btl"
  cp "$(install_of choose)/game/battles/broken.btl" "$work/$PART/broken.btl"
  play_wait choose
  expect_status choose 0
  expect_log choose "^trace: screen GameScreen 8$"
  expect_in_order choose '^GS Warning: Battle file "game\\battles\\broken\.btl" is damaged and refused: incomplete victory locations' \
    '^trace: message 1 The selected scenario file is corrupt and cannot be used\. \(broken\.btl\)$'
  expect_no_log choose "^trace: screen (StrategicScreen|TaskForceScreen|MapScreen)" "choose: the broken battle was taken"
  cmp -s "$work/$PART/broken.btl" "$(install_of choose)/game/battles/broken.btl" || fail "choose: the file was changed"
}
