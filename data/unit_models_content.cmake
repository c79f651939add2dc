# The soldier figures: one per weapon model of the weapon tables under
# models/unit_dff with its coarser levels ("n", "p", "r", "u"), and the
# fallbacks models/22001.dff, 22002.dff and unit_dff/26666.dff, written by
# qova-model; their uniform and face textures drawn by qova-bitmap under
# textures/Models with half-size copies in textureslr/Models.
set(_figure_stamp ${CMAKE_CURRENT_BINARY_DIR}/unit_figures.stamp)
set(_figure_tables ${CMAKE_CURRENT_SOURCE_DIR}/base/US_WEAPONS.TXT ${CMAKE_CURRENT_SOURCE_DIR}/base/GE_WEAPONS.TXT)
add_custom_command(OUTPUT ${_figure_stamp}
  BYPRODUCTS ${QOVA_GAME_DIR}/models/22001.dff ${QOVA_GAME_DIR}/models/22002.dff
             ${QOVA_GAME_DIR}/models/unit_dff/26666.dff
  COMMAND qova-model figures ${_figure_tables} ${QOVA_GAME_DIR}/models
  COMMAND ${CMAKE_COMMAND} -E touch ${_figure_stamp}
  DEPENDS qova-model ${_figure_tables}
  COMMENT "Writing the soldier figures"
  VERBATIM)

# name:R:G:B of the cloth or the skin.
set(_uniforms
  "us_skin_export:96:90:56" "us_skin_expor0:92:88:52" "us_skin_expor1:108:98:58"
  "us_skin_expor2:84:84:48" "us_skin_expor3:114:102:68"
  "ge_skin_export:94:100:94" "ge_skin_expor0:96:104:96" "ge_skin_expor1:86:94:90"
  "ge_skin_expor2:106:110:100" "ge_skin_expor3:78:90:82" "ge_skin_expor4:102:100:90"
  "ge_skin_expor5:90:98:106")
set(_faces
  "Qv_face_export:214:168:136" "Qv_face_expor1:200:152:120" "Qv_face_expor2:226:184:150"
  "Qv_face_expor3:180:134:100" "Qv_face_expor4:220:170:130" "Qv_face_expor5:196:160:132")
set(_figure_outputs ${_figure_stamp})
set(_figure_recipes ${CMAKE_CURRENT_BINARY_DIR}/figure_textures)
foreach(pair ${_uniforms} ${_faces})
  string(REPLACE ":" ";" entry ${pair})
  list(GET entry 0 name)
  list(GET entry 1 r)
  list(GET entry 2 g)
  list(GET entry 3 b)
  if(name MATCHES "^Qv_face")
    # Skin, hair under the helmet's rim, eyes.
    set(text "size 32 32\nfill ${r} ${g} ${b}\nrect 70 52 36 0 0 32 7\nrect 40 34 30 8 12 12 15\nrect 40 34 30 20 12 24 15\n")
  else()
    # Cloth with a darker belt and collar.
    math(EXPR dr "${r} * 2 / 3")
    math(EXPR dg "${g} * 2 / 3")
    math(EXPR db "${b} * 2 / 3")
    set(text "size 32 32\nfill ${r} ${g} ${b}\nrect ${dr} ${dg} ${db} 0 20 32 23\nrect ${dr} ${dg} ${db} 0 0 32 3\n")
  endif()
  file(CONFIGURE OUTPUT ${_figure_recipes}/${name}.txt CONTENT "${text}")
  set(full ${QOVA_GAME_DIR}/textures/Models/${name}.bmp)
  set(low ${QOVA_GAME_DIR}/textureslr/Models/${name}.bmp)
  add_custom_command(OUTPUT ${full} ${low}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textures/Models ${QOVA_GAME_DIR}/textureslr/Models
    COMMAND qova-bitmap make ${_figure_recipes}/${name}.txt ${full} ${low}
    DEPENDS qova-bitmap ${_figure_recipes}/${name}.txt
    COMMENT "Drawing the figure texture ${name}"
    VERBATIM)
  list(APPEND _figure_outputs ${full} ${low})
endforeach()
add_custom_target(unit_figures_content ALL DEPENDS ${_figure_outputs})
