# shellcheck shell=bash
# The seat: what a player meets in St Clair (input.txt tells the road).
# - The camera follows the first group from the deployment's start, where
#   its move keys do nothing, and the screen says so; a middle click frees
#   it and W moves the view.
# - A Shift batch of three clicks, the first held a second, queues three
#   marches at three points, executed at one turn.
# - Shift+J opens the orders menu and leaves the jump map shown; J alone
#   hides the jump map.
play_part() {
  play seat input.txt 380 "194:following,236:free,348:shift_j,364:j"
  expect_status seat 0
  expect_in_order seat "^trace: screen InGameScreen 13$" "^trace: camera follow mode 2$" \
    "^trace: camera follow mode 0$" "^trace: camera eye "
  # The batch: three marches of group 0, at one turn, at three points.
  local log; log=$(log_of seat)
  local moves; moves=$(grep -E "class OrderMove player 0 groups 0 kind 1 point" "$log")
  [ "$(grep -c . <<< "$moves")" = 3 ] ||
    fail "seat: $(grep -c . <<< "$moves") marches executed, 3 expected: $(head -c 600 <<< "$moves")"
  [ "$(sed -E 's/^.*event turn ([0-9]+) .*$/\1/' <<< "$moves" | sort -u | wc -l)" = 1 ] ||
    fail "seat: the batch's marches ran at more than one turn"
  [ "$(sed -E 's/^.* point ([-0-9.]+ [-0-9.]+ [-0-9.]+).*$/\1/' <<< "$moves" | sort -u | wc -l)" = 3 ] ||
    fail "seat: the batch's marches do not go to three points: $moves"
  # The menu as the selection opens it and the march closes it; then
  # Shift+J with the jump map kept, and J alone.
  expect_in_order seat "^trace: panels jump map 1 orders menu 1$" "^trace: panels jump map 1 orders menu 0$" \
    "class OrderMove player 0 groups 0 kind 1 point" \
    "^trace: panels jump map 1 orders menu 1$" "^trace: panels jump map 0 orders menu 1$"
}
