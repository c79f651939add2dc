# shellcheck shell=bash
# The soldier detail page shows each group as it is (input.txt tells the
# road): after the village battle the page opens on the Americans' first
# group, the rifle squad, and the Sherman's icon shows the Sherman's type
# and its crew, not the rifle squad's words.
play_part() {
  local place input
  read -r place _ <<< "$(listed_place game/battles village.btl)"
  [ -n "$place" ] || fail "the village is not among the installation's battles"
  [ "$place" -lt 12 ] || fail "the village is not among the first twelve battles listed"
  input=$(part_file input.txt)
  sed "s/@ROW@/$((258 + 21 * place))/" "$PART_DIR/input.txt" > "$input"
  play page "$input" 340 "300:first_group,330:sherman"
  expect_status page 0
  expect_in_order page "^trace: screen DebriefingScreen 14$" \
    "^trace: soldier detail group [0-9]+ US Rifle Squad, 12 rows$" "^trace: screen SoldierDetailScreen 14$" \
    "^trace: soldier detail group [0-9]+ M4 Sherman, 5 rows$"
}
