# The first intro video, "Videos\\Video0.avi": the game's name in the game's
# font over a slowly moving background, with a short swell of sound, written
# by qova-video.
set(_video0 ${QOVA_GAME_DIR}/Videos/Video0.avi)
add_custom_command(OUTPUT ${_video0}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/Videos
  COMMAND qova-video --font ${QOVA_DEJAVU_DIR}/DejaVuSans-Bold.ttf ${_video0}
  DEPENDS qova-video ${QOVA_DEJAVU_DIR}/DejaVuSans-Bold.ttf
  COMMENT "Writing the intro video Videos/Video0.avi"
  VERBATIM)
add_custom_target(video_content ALL DEPENDS ${_video0})
