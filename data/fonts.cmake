# The faces the interface's fonts are drawn with, from Debian's
# fonts-dejavu-core, copied into the installation's "fonts" folder:
# DejaVu Sans serves the game's "Tahoma".
set(QOVA_DEJAVU_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Folder of the DejaVu fonts")
set(_font_outputs)
foreach(_face DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${QOVA_DEJAVU_DIR}/${_face})
    message(FATAL_ERROR "${QOVA_DEJAVU_DIR}/${_face} is missing (install fonts-dejavu-core)")
  endif()
  add_custom_command(OUTPUT ${QOVA_GAME_DIR}/fonts/${_face}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QOVA_DEJAVU_DIR}/${_face} ${QOVA_GAME_DIR}/fonts/${_face}
    DEPENDS ${QOVA_DEJAVU_DIR}/${_face}
    COMMENT "Copying the font ${_face}")
  list(APPEND _font_outputs ${QOVA_GAME_DIR}/fonts/${_face})
endforeach()
add_custom_target(game_fonts ALL DEPENDS ${_font_outputs})
