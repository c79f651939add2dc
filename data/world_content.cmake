# Worlds of the demo installation, written by qova-world from the recipes
# in data/recipes/world.
set(_world_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/world)
set(_world_outputs)
foreach(name village)
  set(out ${QOVA_GAME_DIR}/models/world/${name}.wld)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/world
    COMMAND qova-world write ${_world_recipes}/${name}.recipe ${out}
      --elements ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt
    DEPENDS qova-world ${_world_recipes}/${name}.recipe ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt
    VERBATIM)
  list(APPEND _world_outputs ${out})
endforeach()
add_custom_target(world_content ALL DEPENDS ${_world_outputs})
