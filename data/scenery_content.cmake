# Static scenery of the demo worlds: divider textures drawn by qova-bitmap in
# the full and low-resolution texture folders, and scenery models written by
# qova-model into models/pellams_objects, from the recipes in
# data/recipes/scenery.
set(_scenery_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/scenery)
set(_scenery_outputs)
foreach(name wall hedge)
  qova_mipped_texture(${_scenery_recipes}/${name}.txt ${name} 8 _scenery_outputs)
endforeach()
foreach(name fence_01 cart_01 crates_01 rock_01 bridge_01 well_01 water_2 water_3)
  # The water surfaces carry the name the water animation knows them by.
  if(name MATCHES "^water_")
    set(out ${QOVA_GAME_DIR}/models/pellams_objects/${name}.DFF)
  else()
    set(out ${QOVA_GAME_DIR}/models/pellams_objects/${name}.dff)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/pellams_objects
    COMMAND qova-model model ${_scenery_recipes}/${name}.txt ${out}
    DEPENDS qova-model ${_scenery_recipes}/${name}.txt
    COMMENT "Writing the scenery model ${name}"
    VERBATIM)
  list(APPEND _scenery_outputs ${out})
endforeach()
# The water animation's frames "water_<kind>_<frame>.bmp", four a kind,
# under textures/Water and textureslr/Water.
foreach(kind 2 3)
  set(full ${QOVA_GAME_DIR}/textures/Water)
  set(low ${QOVA_GAME_DIR}/textureslr/Water)
  set(outs)
  foreach(f 00 01 02 03)
    list(APPEND outs ${full}/water_${kind}_${f}.bmp ${low}/water_${kind}_${f}.bmp)
  endforeach()
  add_custom_command(OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${full} ${low}
    COMMAND qova-bitmap frames ${_scenery_recipes}/water_${kind}_frames.txt 4
      "${full}/water_${kind}_##.bmp" "${low}/water_${kind}_##.bmp"
    DEPENDS qova-bitmap ${_scenery_recipes}/water_${kind}_frames.txt
    COMMENT "Drawing the water frames water_${kind}"
    VERBATIM)
  list(APPEND _scenery_outputs ${outs})
endforeach()
add_custom_target(scenery_content ALL DEPENDS ${_scenery_outputs})
