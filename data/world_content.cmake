# Worlds of the demo installation, written by qova-world from the recipes
# in data/recipes/world.
set(_world_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/world)
set(_world_outputs)

# Their cover caches are computed at build time, in the test build too (the
# walk is compiled optimised and unchecked there): the battles on them need
# them, and a battle that computes its own takes its player a minute.
option(QOVA_WORLD_COVER "Compute the demo worlds' cover caches at build time" ON)
# One world's cover a process, side by side with the rest of the build.
function(qova_world_cover name)
  set(world ${QOVA_GAME_DIR}/models/world/${name}.wld)
  set(cover ${QOVA_GAME_DIR}/models/world/${name}.cov)
  add_custom_command(OUTPUT ${cover} ${QOVA_GAME_DIR}/models/world/${name}.cvs
    COMMAND qova-world cover ${world} --install ${QOVA_GAME_DIR}
    DEPENDS qova-world ${world} ${QOVA_GAME_DIR}/data/base/3d_elements.txt
    COMMENT "Computing the cover map of ${name}.wld"
    VERBATIM)
  set(_world_outputs ${_world_outputs} ${cover} PARENT_SCOPE)
endfunction()
foreach(name village)
  set(out ${QOVA_GAME_DIR}/models/world/${name}.wld)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/world
    COMMAND qova-world write ${_world_recipes}/${name}.recipe ${out}
      --elements ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt
    DEPENDS qova-world ${_world_recipes}/${name}.recipe ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt
    COMMENT "Writing the world ${name}.wld"
    VERBATIM)
  list(APPEND _world_outputs ${out})
  if(QOVA_WORLD_COVER)
    qova_world_cover(${name})
  endif()
endforeach()

# The demo worlds, written from the recipes in data/worlds (their building
# floors follow the building models, so the models come first); with the
# tests, each also without its buildings for the views that compare the
# two. Those are no worlds of the player's: the editor lists every world of
# the folder, so the game's own build leaves them out.
set(_building_models)
foreach(name house_a_01 house_a_02 house_b_01 house_b_02 barn_b_01 stone_a_01 mill_a_01)
  list(APPEND _building_models ${QOVA_GAME_DIR}/models/Buildings/${name}.dff)
endforeach()
set(_demo_worlds ${CMAKE_CURRENT_SOURCE_DIR}/worlds)
foreach(name crossroads rivercrossing)
  set(out ${QOVA_GAME_DIR}/models/world/${name}.wld)
  set(bare ${QOVA_GAME_DIR}/models/world/${name}_nobuildings.wld)
  set(write qova-world write ${_demo_worlds}/${name}.recipe)
  set(options --elements ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt
      --models ${QOVA_GAME_DIR}/models/Buildings)
  set(inputs qova-world ${_demo_worlds}/${name}.recipe ${_demo_worlds}/palette.recipe
      ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt ${_building_models})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/world
    COMMAND ${write} ${out} ${options}
    DEPENDS ${inputs}
    COMMENT "Writing the world ${name}.wld"
    VERBATIM)
  list(APPEND _world_outputs ${out})
  if(QOVA_TESTS)
    add_custom_command(OUTPUT ${bare}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/world
      COMMAND ${write} ${bare} ${options} --without-buildings
      DEPENDS ${inputs}
      COMMENT "Writing the world ${name}_nobuildings.wld, without its buildings"
      VERBATIM)
    list(APPEND _world_outputs ${bare})
  endif()
  if(QOVA_WORLD_COVER)
    qova_world_cover(${name})
  endif()
endforeach()
# The operation's worlds: the crossroads and the river crossing again, under
# the world table's spellings "St Clair" and "Vire River", so the strategic
# map can place them.
foreach(pair "crossroads|St Clair" "rivercrossing|Vire River")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 recipe)
  list(GET pair 1 name)
  set(out "${QOVA_GAME_DIR}/models/world/${name}.wld")
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/world
    COMMAND qova-world write ${_demo_worlds}/${recipe}.recipe ${out}
      --elements ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt --models ${QOVA_GAME_DIR}/models/Buildings
    DEPENDS qova-world ${_demo_worlds}/${recipe}.recipe ${_demo_worlds}/palette.recipe
      ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt ${_building_models}
    COMMENT "Writing the world ${name}.wld from ${recipe}"
    VERBATIM)
  list(APPEND _world_outputs ${out})
  if(QOVA_WORLD_COVER)
    # The same world's bytes give the same cover: the cache is its recipe's.
    set(cover "${QOVA_GAME_DIR}/models/world/${name}.cov")
    set(from ${QOVA_GAME_DIR}/models/world/${recipe})
    add_custom_command(OUTPUT ${cover} "${QOVA_GAME_DIR}/models/world/${name}.cvs"
      COMMAND ${CMAKE_COMMAND} -E copy ${from}.cov ${cover}
      COMMAND ${CMAKE_COMMAND} -E copy ${from}.cvs "${QOVA_GAME_DIR}/models/world/${name}.cvs"
      DEPENDS ${from}.cov ${out}
      COMMENT "Copying the cover map of ${recipe}.wld for ${name}.wld"
      VERBATIM)
    list(APPEND _world_outputs ${cover})
  endif()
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
    COMMENT "Drawing the land's detail texture in ${folder}"
    VERBATIM)
  list(APPEND _detail_outputs ${out} ${mips})
endforeach()
add_custom_target(detail_texture ALL DEPENDS ${_detail_outputs})
