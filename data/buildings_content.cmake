# The demo buildings: wall and roof textures drawn by qova-bitmap into the
# full and low-resolution building texture folders, and the building models
# with their damage stages written by qova-model into models/Buildings, from
# the recipes in data/recipes/buildings.
set(_building_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/buildings)
set(_building_outputs)
foreach(name house_side house_front barn_brick barn_front roof_tiles barn_roof
             town_front slate_roof stone_block mill_boards)
  set(full ${QOVA_GAME_DIR}/textures/buildings/${name}.bmp)
  set(low ${QOVA_GAME_DIR}/textureslr/buildings/${name}.bmp)
  add_custom_command(OUTPUT ${full} ${low}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textures/buildings
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textureslr/buildings
    COMMAND qova-bitmap make ${_building_recipes}/${name}.txt ${full} ${low}
    DEPENDS qova-bitmap ${_building_recipes}/${name}.txt
    COMMENT "Drawing the building texture ${name}"
    VERBATIM)
  list(APPEND _building_outputs ${full} ${low})
endforeach()
foreach(name house_a_01 house_a_01d1 house_a_01d2 barn_b_01 barn_b_01d1 barn_b_01d2
             house_b_01 house_b_01d1 house_b_01d2 stone_a_01 stone_a_01d1 stone_a_01d2
             mill_a_01 mill_a_01d1 mill_a_01d2 house_a_02 house_a_02d1 house_a_02d2
             house_b_02 house_b_02d1 house_b_02d2)
  set(out ${QOVA_GAME_DIR}/models/Buildings/${name}.dff)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/Buildings
    COMMAND qova-model model ${_building_recipes}/${name}.txt ${out}
    DEPENDS qova-model ${_building_recipes}/${name}.txt
    COMMENT "Writing the building model ${name}"
    VERBATIM)
  list(APPEND _building_outputs ${out})
endforeach()
add_custom_target(buildings_content ALL DEPENDS ${_building_outputs})
