# Interface pictures of the window toolkit, drawn by qova-bitmap from the
# recipes in data/recipes/ui: the black fade, the bayonet mouse cursor and
# the in-battle screen's toolbar and popups.
set(_ui_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/ui)
set(_ui_pictures
  "blackfade|menus/Common/blackfade.bmp"
  "bayonet_cursor|textures/Interface/bayonet_cursor.bmp"
  "toolbar|menus/InGame/Toolbar_QOVA.bmp"
  "ui_off|menus/Gizmos/UI_Off.bmp"
  "jumpmap_off|menus/Gizmos/JumpMap_Off.bmp"
  "messaging_off|menus/Gizmos/Messaging_Off.bmp"
  "toolbar_off|menus/Gizmos/Toolbar_Off.bmp"
  "briefing_ingame|menus/Common/Briefing_InGame_QOVA.bmp"
  "surrender_box|menus/Common/Surrender_Box_QOVA.bmp"
  "editor_button_pressed|menus/Gizmos/Editor_But_2.bmp")
set(_ui_outputs)
foreach(entry ${_ui_pictures})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 recipe)
  list(GET parts 1 target)
  set(out ${QOVA_GAME_DIR}/${target})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND qova-bitmap make ${_ui_recipes}/${recipe}.txt ${out}
    DEPENDS qova-bitmap ${_ui_recipes}/${recipe}.txt
    COMMENT "Drawing the interface picture ${recipe}"
    VERBATIM)
  list(APPEND _ui_outputs ${out})
endforeach()
add_custom_target(ui_content ALL DEPENDS ${_ui_outputs})
