# The muzzle flashes' and the smoke emitters' textures, drawn by qova-bitmap
# from the recipes in data/recipes/flashes_smoke into textures/effects, with
# half-size copies in textureslr/effects. The smoke colours have no masks
# of their own: the grey smoke masks serve the brown and the white, and are
# drawn as pictures under the mask names.
set(_fs_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/flashes_smoke)
set(_fs_full ${QOVA_GAME_DIR}/textures/effects)
set(_fs_low ${QOVA_GAME_DIR}/textureslr/effects)
set(_fs_outputs)
foreach(flash muzzleflashsmall muzzleflash muzzleflashfront)
  set(name qv_us_${flash}_xr)
  set(outs ${_fs_full}/${name}.bmp ${_fs_full}/${name}Mask.bmp ${_fs_low}/${name}.bmp ${_fs_low}/${name}Mask.bmp)
  add_custom_command(OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_fs_full} ${_fs_low}
    COMMAND qova-bitmap make ${_fs_recipes}/${flash}.txt ${_fs_full}/${name}.bmp ${_fs_low}/${name}.bmp
    DEPENDS qova-bitmap ${_fs_recipes}/${flash}.txt
    COMMENT "Drawing the muzzle flash ${name}"
    VERBATIM)
  list(APPEND _fs_outputs ${outs})
endforeach()
# recipe, frames, name pattern, whether the recipe draws a mask
foreach(seq "brownsmoke;8;qv_us_brownsmoke_xr00##;0" "whitesmoke;16;qv_us_whitesmoke_xr00##;0"
            "greysmokemask;16;qv_us_greysmokenew_xr00##mask;0" "fire;16;fire_co00##;1")
  list(GET seq 0 recipe)
  list(GET seq 1 count)
  list(GET seq 2 pattern)
  list(GET seq 3 masked)
  set(outs)
  math(EXPR last "${count} - 1")
  foreach(f RANGE ${last})
    if(f LESS 10)
      set(f "0${f}")
    endif()
    string(REPLACE "##" "${f}" name "${pattern}")
    list(APPEND outs ${_fs_full}/${name}.bmp ${_fs_low}/${name}.bmp)
    if(masked)
      list(APPEND outs ${_fs_full}/${name}Mask.bmp ${_fs_low}/${name}Mask.bmp)
    endif()
  endforeach()
  add_custom_command(OUTPUT ${outs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_fs_full} ${_fs_low}
    COMMAND qova-bitmap frames ${_fs_recipes}/${recipe}.txt ${count} ${_fs_full}/${pattern}.bmp ${_fs_low}/${pattern}.bmp
    DEPENDS qova-bitmap ${_fs_recipes}/${recipe}.txt
    COMMENT "Drawing ${count} frames ${pattern}"
    VERBATIM)
  list(APPEND _fs_outputs ${outs})
endforeach()
add_custom_target(flashes_smoke_content ALL DEPENDS ${_fs_outputs})
