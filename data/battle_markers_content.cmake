# The soldier markers' and shell holes' textures and masks, drawn by
# qova-bitmap from the recipes in data/recipes/battle_markers under
# textures/ with the half-size copies under textureslr/: blood pools,
# nation badges in their three frames, the show-all badges, the pointers,
# the vehicle shadow, scorch marks and a burnt patch.
set(_bm_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/battle_markers)
set(_bm_outputs)
# name recipe-file [NAME=VALUE ...]
function(_qova_battle_marker name recipe)
  set(full ${QOVA_GAME_DIR}/textures/${name})
  set(low ${QOVA_GAME_DIR}/textureslr/${name})
  add_custom_command(OUTPUT ${full} ${low}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textures ${QOVA_GAME_DIR}/textureslr
    COMMAND qova-bitmap frames ${recipe} 1 ${full} ${low} ${ARGN}
    DEPENDS qova-bitmap ${recipe}
    COMMENT "Drawing the battle marker picture ${name}"
    VERBATIM)
  set(_bm_outputs ${_bm_outputs} ${full} ${low} PARENT_SCOPE)
endfunction()
set(_bm_fill ${CMAKE_CURRENT_SOURCE_DIR}/recipes/markers/fill.txt)

# Blood pools.
foreach(k 1 2 3 4 5 6)
  _qova_battle_marker(BMark${k}.bmp ${_bm_recipes}/blood.txt k=${k})
  _qova_battle_marker(Blood0${k}.bmp ${_bm_recipes}/blood_mask.txt k=${k})
endforeach()

# Nation sets: selected (yellow rim, three frames of the pulse), enemy (red
# rim) and own (white rim) badges.
foreach(set "US;Mark0;Mark1;Mark2;Mark0A;Mark0B;90;140;60"
            "GE;Mark3;Mark4;Mark5;Mark3A;Mark3B;120;125;135"
            "BR;MarkBR0;MarkBR1;MarkBR2;MarkBR0A;MarkBR0B;170;145;85"
            "CA;MarkCA0;MarkCA1;MarkCA2;MarkCA0A;MarkCA0B;180;50;45"
            "FR;MarkFR0;MarkFR1;MarkFR2;MarkFR0A;MarkFR0B;50;80;190")
  list(GET set 0 nation)
  list(GET set 1 selected)
  list(GET set 2 enemy)
  list(GET set 3 own)
  list(GET set 4 second)
  list(GET set 5 third)
  list(GET set 6 r)
  list(GET set 7 g)
  list(GET set 8 b)
  foreach(badge "${selected};250;220;30" "${enemy};220;30;20" "${own};250;250;250"
                "${second};250;220;30" "${third};250;220;30")
    list(GET badge 0 name)
    list(GET badge 1 cr)
    list(GET badge 2 cg)
    list(GET badge 3 cb)
    _qova_battle_marker(${name}.bmp ${_bm_recipes}/badge.txt r=${r} g=${g} b=${b} cr=${cr} cg=${cg} cb=${cb})
  endforeach()
  foreach(s 0 1 2)
    _qova_battle_marker(${nation}_M_${s}.bmp ${_bm_recipes}/badge_mask.txt s=${s})
  endforeach()
endforeach()

# The show-all badges: selected and own.
_qova_battle_marker(Mark7.bmp ${_bm_fill} r=250 g=220 b=30)
_qova_battle_marker(Mark8.bmp ${_bm_fill} r=40 g=110 b=240)
_qova_battle_marker(com_0.bmp ${_bm_recipes}/badge_mask.txt s=0)

# Pointers over the selected soldier (yellow) and the unit under the
# cursor (blue own, red enemy), each in three frames.
foreach(f 0 1 2)
  _qova_battle_marker(POINTERYELLOW_${f}.bmp ${_bm_fill} r=250 g=220 b=30)
  _qova_battle_marker(POINTERBLUE_${f}.bmp ${_bm_fill} r=40 g=110 b=240)
  _qova_battle_marker(POINTERRED_${f}.bmp ${_bm_fill} r=230 g=30 b=20)
  _qova_battle_marker(ARROW_M_${f}.bmp ${_bm_recipes}/pointer_mask.txt f=${f})
endforeach()

_qova_battle_marker(veh_shadow2.bmp ${_bm_fill} r=10 g=10 b=10)
_qova_battle_marker(veh_shadow2mask.bmp ${_bm_recipes}/shadow_mask.txt)

# Shell holes: three scorch marks and a burnt patch.
foreach(hole "A;1" "B;2" "C;3")
  list(GET hole 0 letter)
  list(GET hole 1 k)
  _qova_battle_marker(Blast_${letter}.bmp ${_bm_recipes}/scorch.txt k=${k})
  _qova_battle_marker(Blast_${letter}_Mask.bmp ${_bm_recipes}/scorch_mask.txt k=${k})
endforeach()
_qova_battle_marker(Burn_a.bmp ${_bm_recipes}/burn.txt)
_qova_battle_marker(burn_a_Mask.bmp ${_bm_recipes}/burn_mask.txt)
add_custom_target(battle_markers_content ALL DEPENDS ${_bm_outputs})
