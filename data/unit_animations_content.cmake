# The units' animations: one keyframe file per row of the animation tables
# (data/base/*.azz), written by qova-model into models/ at the names the
# game loads them by, with the fallbacks models/22001.anm and 22002.anm.
file(GLOB _anim_tables CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/base/*.azz)
list(SORT _anim_tables)
set(_anim_stamp ${CMAKE_CURRENT_BINARY_DIR}/unit_animations.stamp)
add_custom_command(OUTPUT ${_anim_stamp}
  BYPRODUCTS ${QOVA_GAME_DIR}/models/22001.anm ${QOVA_GAME_DIR}/models/22002.anm
             ${QOVA_GAME_DIR}/models/rifle/010.anm
  COMMAND qova-model animation-set ${_anim_tables} ${QOVA_GAME_DIR}/models
  COMMAND ${CMAKE_COMMAND} -E touch ${_anim_stamp}
  DEPENDS qova-model ${_anim_tables}
  COMMENT "Writing the unit animations"
  VERBATIM)
add_custom_target(unit_animations_content ALL DEPENDS ${_anim_stamp})
