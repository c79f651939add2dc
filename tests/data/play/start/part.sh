# shellcheck shell=bash
# Start: the intro video and the splash picture, each skipped, the main
# menu with its version line, and its quit button ending the game with
# status 0 and the options written.
play_part() {
  play start input.txt 200 "10:intro_video,28:splash,64:main_menu"
  expect_in_order start "^trace: screen IntroVideoScreen -1$" "^trace: screen MainMenuScreen "
  expect_status start 0
  # The quit button ended it, not the tick bound.
  expect_no_log start "^trace: tick 200$" "the game ran to its tick bound: the quit button did not end it"
  expect_file start options.sav
}
