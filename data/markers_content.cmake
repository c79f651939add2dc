# The marker elements' textures and masks, drawn by qova-bitmap from the
# recipes in data/recipes/markers under textures/ with the half-size
# copies under textureslr/: the order-line strips in their colours, the
# rings, the support target, the move arrows and the target reticles.
set(_mk_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/markers)
set(_mk_outputs)
# name recipe [NAME=VALUE ...]
function(_qova_marker_picture name recipe)
  set(full ${QOVA_GAME_DIR}/textures/${name})
  set(low ${QOVA_GAME_DIR}/textureslr/${name})
  add_custom_command(OUTPUT ${full} ${low}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textures ${QOVA_GAME_DIR}/textureslr
    COMMAND qova-bitmap frames ${_mk_recipes}/${recipe}.txt 1 ${full} ${low} ${ARGN}
    DEPENDS qova-bitmap ${_mk_recipes}/${recipe}.txt
    COMMENT "Drawing the marker picture ${name}"
    VERBATIM)
  set(_mk_outputs ${_mk_outputs} ${full} ${low} PARENT_SCOPE)
endfunction()

# The line strips (types 0-8) and their masks.
foreach(strip "Blue;0;90;230;Test_Mask" "Red;220;30;20;Test_mask1" "Yellow;240;220;30;Test_mask2"
              "Green;30;190;40;Test_mask3" "LtGreen;150;240;120;Test_mask4" "Orange;250;140;20;Test_mask5"
              "Black;0;0;0;Test_mask6" "Grey;150;150;150;Test_mask7" "Purple;150;50;200;Test_mask9")
  list(GET strip 0 colour)
  list(GET strip 1 r)
  list(GET strip 2 g)
  list(GET strip 3 b)
  list(GET strip 4 mask)
  _qova_marker_picture(ArrowTexture${colour}_1.bmp strip r=${r} g=${g} b=${b})
  _qova_marker_picture(${mask}.bmp strip_mask)
endforeach()
# The rings (types 9 and 10) and the support target (11).
_qova_marker_picture(ArrowTextureGroupRing.bmp ring r=40 g=120 b=240)
_qova_marker_picture(Test_mask10.bmp ring_mask)
_qova_marker_picture(ArrowTextureTargetRing.bmp ring r=230 g=40 b=30)
_qova_marker_picture(Test_mask11.bmp ring_mask)
_qova_marker_picture(Arti_Target.bmp arti_target)
_qova_marker_picture(Test_mask8.bmp target_mask)
# The move target arrows (types 12-14).
_qova_marker_picture(ArrowTextureRed.bmp fill r=220 g=30 b=20)
_qova_marker_picture(MKAssualt.bmp arrow_mask k=0)
_qova_marker_picture(ArrowTextureOrange.bmp fill r=250 g=140 b=20)
_qova_marker_picture(MKMarch.bmp arrow_mask k=1)
_qova_marker_picture(ArrowTextureYellow.bmp fill r=240 g=220 b=30)
_qova_marker_picture(MKCaution.bmp arrow_mask k=2)
# The target reticles (types 15-17).
_qova_marker_picture(AttackArrowTextureYellow.bmp fill r=240 g=220 b=30)
_qova_marker_picture(AttackArrowTextureRed.bmp fill r=220 g=30 b=20)
_qova_marker_picture(MKFire.bmp fire_mask)
_qova_marker_picture(ArrowTextureGrey.bmp fill r=150 g=150 b=150)
_qova_marker_picture(MKSmoke.bmp smoke_mask)
add_custom_target(markers_content ALL DEPENDS ${_mk_outputs})
