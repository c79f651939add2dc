# The world skirt round every battle's land: its four models under
# models/world, beside the worlds (the game refuses an installation with
# two spellings of one folder), and its two textures (the grass and the
# silhouettes), full size in textures and textureslr with their mip files,
# from the recipes in data/recipes/skirt.
# Builds before put the models in models/World: gone, where the file
# system tells case (there models/WORLD is no folder).
if(IS_DIRECTORY ${QOVA_GAME_DIR}/models/World AND NOT IS_DIRECTORY ${QOVA_GAME_DIR}/models/WORLD)
  file(REMOVE_RECURSE ${QOVA_GAME_DIR}/models/World)
endif()
set(_skirt_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/skirt)
set(_skirt_outputs)
foreach(n 1 2 3 4)
  set(out ${QOVA_GAME_DIR}/models/world/world_skirt${n}.dff)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/world
    COMMAND qova-model model ${_skirt_recipes}/world_skirt${n}.txt ${out}
    DEPENDS qova-model ${_skirt_recipes}/world_skirt${n}.txt
    COMMENT "Writing the world skirt's model world_skirt${n}"
    VERBATIM)
  list(APPEND _skirt_outputs ${out})
endforeach()
# Mip files down to one pixel: 128 square gives levels 2-8, 256 square 2-9.
qova_mipped_texture(${_skirt_recipes}/skirt_grass.txt skirt_grass 8 _skirt_outputs)
qova_mipped_texture(${_skirt_recipes}/skirt_h.txt skirt_h 9 _skirt_outputs)
add_custom_target(skirt_content ALL DEPENDS ${_skirt_outputs})
