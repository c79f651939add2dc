# The victory flags and the explosion debris: models and their animations
# written by qova-model into models/vflags from the recipes in
# data/recipes/vflags ("NAME.txt" the model, "NAME_anim.txt" its animation).
set(_vflag_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/vflags)
set(_vflag_outputs)
foreach(name vflag_00 vflag_01 vflag_10 vflag_11 vflag_20 vflag_21
             exp_debree_01 exp_debree_02 exp_debree_03 exp_debree_04 exp_debree_05)
  set(model ${QOVA_GAME_DIR}/models/vflags/${name}.dff)
  set(motion ${QOVA_GAME_DIR}/models/vflags/${name}.anm)
  add_custom_command(OUTPUT ${model} ${motion}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/vflags
    COMMAND qova-model model ${_vflag_recipes}/${name}.txt ${model}
    COMMAND qova-model animation ${_vflag_recipes}/${name}_anim.txt ${motion}
    DEPENDS qova-model ${_vflag_recipes}/${name}.txt ${_vflag_recipes}/${name}_anim.txt
    COMMENT "Writing the model and animation ${name}"
    VERBATIM)
  list(APPEND _vflag_outputs ${model} ${motion})
endforeach()
add_custom_target(vflags_content ALL DEPENDS ${_vflag_outputs})
