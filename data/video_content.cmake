# The first intro video, "Videos\\Video0.avi": the game's name in the game's
# font over three seconds of footage that the game rendered itself of the
# crossroads battle's US platoon and its Sherman (kept in
# data/recipes/views, made by scripts/make-views.sh), with a short swell
# of sound, written by qova-video.
set(_video0 ${QOVA_GAME_DIR}/Videos/Video0.avi)
set(_intro_footage ${CMAKE_CURRENT_SOURCE_DIR}/recipes/views/platoon_glide.avi)
add_custom_command(OUTPUT ${_video0}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/Videos
  COMMAND qova-video --rate 15 --frames 45 --font ${QOVA_DEJAVU_DIR}/DejaVuSans-Bold.ttf --footage ${_intro_footage}
    ${_video0}
  DEPENDS qova-video ${QOVA_DEJAVU_DIR}/DejaVuSans-Bold.ttf ${_intro_footage}
  COMMENT "Writing the intro video Videos/Video0.avi"
  VERBATIM)
add_custom_target(video_content ALL DEPENDS ${_video0})
