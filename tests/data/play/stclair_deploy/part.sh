# shellcheck shell=bash
# St Clair deploys from the overlay map (input.txt tells the road): a
# deploy order clicked outside the Americans' territory orders nothing and
# the message window says why; one clicked inside it is executed there (a
# move of pace 3 to the point clicked).
play_part() {
  play deploy input.txt 300 "218:overlay,226:outside,290:deployed"
  expect_status deploy 0
  expect_in_order deploy "^trace: screen InGameScreen 13$" "phase 3$" \
    "^trace: message .*cannot deploy there: deploy it inside your territory\.$" \
    "class OrderMove player 0 groups 0 kind 3 point"
  local log line
  log=$(log_of deploy)
  # The first group's executed deployment moves: the planning's at the
  # tenth turn, then the player's. The last must go to the point clicked.
  line=$(grep -E "class OrderMove player 0 groups 0 kind 3 point" "$log" | tail -n 1)
  awk -v l="$line" 'BEGIN {
      if (!match(l, / point [-0-9.]+ [-0-9.]+ [-0-9.]+/)) exit 1
      split(substr(l, RSTART + 7, RLENGTH - 7), p, " ")
      exit !(p[1] > 56 && p[1] < 64 && p[3] > 56 && p[3] < 64) }' ||
    fail "deploy: the player's deployment move does not go to (60, 60): $line"
  [ "$(grep -cE "class OrderMove player 0 groups 0 kind 3 point" "$log")" -ge 2 ] ||
    fail "deploy: no deployment move of the player's executed: $(grep -E "kind 3 point" "$log" | head -c 600)"
}
