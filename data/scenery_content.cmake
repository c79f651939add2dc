# Static scenery of the demo worlds: divider textures drawn by qova-bitmap in
# the full and low-resolution texture folders, and scenery models written by
# qova-model into models/pellams_objects, from the recipes in
# data/recipes/scenery.
set(_scenery_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/scenery)
set(_scenery_outputs)
foreach(name wall hedge)
  foreach(folder textures textureslr)
    set(out ${QOVA_GAME_DIR}/${folder}/${name}.bmp)
    set(mips)
    foreach(level 2 3 4 5 6 7 8)
      list(APPEND mips ${QOVA_GAME_DIR}/${folder}/${name}_MIP${level}.bmp)
    endforeach()
    add_custom_command(OUTPUT ${out} ${mips}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/${folder}
      COMMAND qova-bitmap make ${_scenery_recipes}/${name}.txt ${out}
      DEPENDS qova-bitmap ${_scenery_recipes}/${name}.txt
      VERBATIM)
    list(APPEND _scenery_outputs ${out} ${mips})
  endforeach()
endforeach()
foreach(name fence_01 cart_01 crates_01 rock_01)
  set(out ${QOVA_GAME_DIR}/models/pellams_objects/${name}.dff)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/pellams_objects
    COMMAND qova-model model ${_scenery_recipes}/${name}.txt ${out}
    DEPENDS qova-model ${_scenery_recipes}/${name}.txt
    VERBATIM)
  list(APPEND _scenery_outputs ${out})
endforeach()
add_custom_target(scenery_content ALL DEPENDS ${_scenery_outputs})
