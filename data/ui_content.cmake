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
qova_bitmap_pictures(ui_content ${_ui_recipes} ${_ui_pictures})
