# shellcheck shell=bash
# The battle's keys go to the window under the pointer, as the README says:
# in St Clair's deployment P and Esc pressed with the pointer over the
# bottom panel do nothing (no pause, no surrender popup), and with the
# pointer over the battlefield P pauses and goes on and Esc asks to
# surrender.
play_part() {
  tr '\n' ' ' < "$root/README.md" | grep -q "with the pointer over the bottom panel .*P does not pause and Esc asks nothing there" ||
    fail "the README does not say what the battle's keys do with the pointer over the panel"
  play keys input.txt 340 "210:p_over_panel,230:esc_over_panel,252:p_over_field,284:esc_over_field"
  expect_status keys 0
  local log; log=$(log_of keys)
  # Nothing the keys over the panel could have done (a pause, a surrender
  # asked), up to the pointer's move to the battlefield; the briefing's OK
  # before them sent its own unpause.
  awk '/^trace: tick 200$/{on=1} /^trace: tick 240$/{exit} on' "$log" |
    grep -E "class EventPauseGame|class EventSurrender" && fail "keys: P or Esc over the panel acted"
  expect_in_order keys "^trace: tick 240$" "class EventPauseGame player 0$" \
    "class EventSurrender player 0$" "^trace: battle over reason surrender$"
}
