# The default sky textures, drawn by qova-bitmap from the recipes in
# data/recipes/sky, each with its mask, under textures/Sky with the
# half-size copies under textureslr/Sky.
set(_sky_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/sky)
set(_sky_outputs)
foreach(name sky7 skybg_standardblue2 horizon2)
  set(full ${QOVA_GAME_DIR}/textures/Sky/${name}.bmp)
  set(low ${QOVA_GAME_DIR}/textureslr/Sky/${name}.bmp)
  add_custom_command(OUTPUT ${full} ${low}
      ${QOVA_GAME_DIR}/textures/Sky/${name}Mask.bmp ${QOVA_GAME_DIR}/textureslr/Sky/${name}Mask.bmp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textures/Sky ${QOVA_GAME_DIR}/textureslr/Sky
    COMMAND qova-bitmap make ${_sky_recipes}/${name}.txt ${full} ${low}
    DEPENDS qova-bitmap ${_sky_recipes}/${name}.txt
    COMMENT "Drawing the sky texture ${name}"
    VERBATIM)
  list(APPEND _sky_outputs ${full} ${low})
endforeach()
add_custom_target(sky_content ALL DEPENDS ${_sky_outputs})
