# The save popup's picture, drawn by qova-bitmap from the recipe in
# data/recipes/save_popup in the menus' palette and lettering. Its buttons'
# pressed look is the toolkit's (ui_content.cmake).
set(_save_popup_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/save_popup)
set(_save_popup_pictures
  "savegame_window|menus/Common/Savegame_Window_QOVA.bmp")
qova_bitmap_pictures(save_popup_content ${_save_popup_recipes} ${_save_popup_pictures})
