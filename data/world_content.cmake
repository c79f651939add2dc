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

# The land's detail texture and its mip files, drawn by qova-bitmap, in the
# full and the low-resolution texture folders.
set(_detail_outputs)
foreach(folder textures textureslr)
  set(out ${QOVA_GAME_DIR}/${folder}/detail.bmp)
  set(mips)
  foreach(level 2 3 4 5 6 7 8)
    list(APPEND mips ${QOVA_GAME_DIR}/${folder}/detail_MIP${level}.bmp)
  endforeach()
  add_custom_command(OUTPUT ${out} ${mips}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/${folder}
    COMMAND qova-bitmap make ${_world_recipes}/detail.txt ${out}
    DEPENDS qova-bitmap ${_world_recipes}/detail.txt
    VERBATIM)
  list(APPEND _detail_outputs ${out} ${mips})
endforeach()
add_custom_target(detail_texture ALL DEPENDS ${_detail_outputs})
