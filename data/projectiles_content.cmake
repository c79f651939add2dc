# Thrown grenades and tracers: the two grenade models written by qova-model
# into models/ with their textures under textures/Models, and the tracer
# streaks under textures/effects, each with its mask, all drawn by
# qova-bitmap with half-size copies in textureslr, from the recipes in
# data/recipes/projectiles.
set(_projectile_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/projectiles)
set(_projectile_outputs)
foreach(side us ge)
  set(model ${QOVA_GAME_DIR}/models/qv_${side}_grenade_xr.dff)
  add_custom_command(OUTPUT ${model}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models
    COMMAND qova-model model ${_projectile_recipes}/${side}_grenade_model.txt ${model}
    DEPENDS qova-model ${_projectile_recipes}/${side}_grenade_model.txt
    COMMENT "Writing the grenade model qv_${side}_grenade_xr"
    VERBATIM)
  set(full ${QOVA_GAME_DIR}/textures/Models/qv_${side}_grenade_xr.bmp)
  set(low ${QOVA_GAME_DIR}/textureslr/Models/qv_${side}_grenade_xr.bmp)
  add_custom_command(OUTPUT ${full} ${low}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textures/Models ${QOVA_GAME_DIR}/textureslr/Models
    COMMAND qova-bitmap make ${_projectile_recipes}/${side}_grenade_texture.txt ${full} ${low}
    DEPENDS qova-bitmap ${_projectile_recipes}/${side}_grenade_texture.txt
    COMMENT "Drawing the grenade texture qv_${side}_grenade_xr"
    VERBATIM)
  list(APPEND _projectile_outputs ${model} ${full} ${low})
endforeach()
# Texture and mask names as the game asks for them; the tool names a mask
# after its picture, so the masks are renamed.
foreach(pair Tracer0:Tracer0Mask Tracer0_rifle:Tracer0Mask_rifle Tracer0_sub:Tracer0Mask_sub
    Tracer0_AT:Tracer0Mask_AT Tracer0_flame:Tracer0Mask_flame Tracer0_mg:Tracer0Mask_mg
    Tracer0_Tank:Tracer0Mask_tank Tracer0_pistol:Tracer0Mask_pistol
    Tracer0_light_mg:Tracer0Mask_light_mg)
  string(REPLACE ":" ";" names ${pair})
  list(GET names 0 name)
  list(GET names 1 mask)
  string(TOLOWER ${name} recipe)
  set(outputs)
  set(commands)
  foreach(folder textures textureslr)
    set(dir ${QOVA_GAME_DIR}/${folder}/effects)
    list(APPEND outputs ${dir}/${name}.bmp ${dir}/${mask}.bmp)
    if(NOT mask STREQUAL "${name}Mask")
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E rename ${dir}/${name}Mask.bmp ${dir}/${mask}.bmp)
    endif()
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textures/effects ${QOVA_GAME_DIR}/textureslr/effects
    COMMAND qova-bitmap make ${_projectile_recipes}/${recipe}.txt
      ${QOVA_GAME_DIR}/textures/effects/${name}.bmp ${QOVA_GAME_DIR}/textureslr/effects/${name}.bmp
    ${commands}
    DEPENDS qova-bitmap ${_projectile_recipes}/${recipe}.txt
    COMMENT "Drawing the tracer texture ${name}"
    VERBATIM)
  list(APPEND _projectile_outputs ${outputs})
endforeach()
add_custom_target(projectiles_content ALL DEPENDS ${_projectile_outputs})
