# The effect pools' textures, drawn by qova-bitmap from the sequence recipes
# in data/recipes/effects: every frame with its mask under textures/effects
# and the half-size copies under textureslr/effects, in the folders and
# names the pools read ("##" is the frame's two digits).
set(_fx_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/effects)
set(_fx_outputs)
function(_qova_effect_frames recipe count folder pattern)
  set(full ${QOVA_GAME_DIR}/textures/effects/${folder})
  set(low ${QOVA_GAME_DIR}/textureslr/effects/${folder})
  set(outs)
  math(EXPR last "${count} - 1")
  foreach(f RANGE ${last})
    if(f LESS 10)
      set(f "0${f}")
    endif()
    string(REPLACE "##" "${f}" name "${pattern}")
    list(APPEND outs ${full}/${name}.bmp ${full}/${name}Mask.bmp ${low}/${name}.bmp ${low}/${name}Mask.bmp)
  endforeach()
  add_custom_command(OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${full} ${low}
    COMMAND qova-bitmap frames ${_fx_recipes}/${recipe}.txt ${count} ${full}/${pattern}.bmp ${low}/${pattern}.bmp ${ARGN}
    DEPENDS qova-bitmap ${_fx_recipes}/${recipe}.txt
    COMMENT "Drawing ${count} effect frames ${folder}/${pattern}"
    VERBATIM)
  set(_fx_outputs ${_fx_outputs} ${outs} PARENT_SCOPE)
endfunction()

_qova_effect_frames(dirt 15 DirtKick "Dirt_a_00##")
# kind recipe, folder, fire and smoke names
foreach(kind "ap;AP_exp;exp_ap;smk_ap1_" "he;HE_exp;exp_he;smk_he1_" "fe;fire_exp;exp_fe;smk_fe2_"
             "sm;SM_exp;exp_he;smk_he1_")
  list(GET kind 0 k)
  list(GET kind 1 folder)
  list(GET kind 2 fire)
  list(GET kind 3 smoke)
  _qova_effect_frames(fire_${k} 45 ${folder} "${fire}1_00##" v=1)
  _qova_effect_frames(fire_${k} 45 ${folder} "${fire}2_00##" v=2)
  _qova_effect_frames(smoke_${k} 16 ${folder} "${smoke}00##")
endforeach()
add_custom_target(effects_content ALL DEPENDS ${_fx_outputs})
