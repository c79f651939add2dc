# Pictures of the menus, drawn by qova-bitmap from the recipes in
# data/recipes/menus in the menus' one palette and lettering: the three
# message windows and the splash picture of the start-up sequence.
set(_menus_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/menus)
set(_menus_pictures
  "ok_window|menus/Common/OK_Window_QOVA.bmp"
  "cancel_window|menus/Common/Cancel_Window_QOVA.bmp"
  "plain_window|menus/Common/Plain_Window_QOVA.bmp"
  "splash1|menus/Logos/Splash1.bmp")
qova_bitmap_pictures(menus_content ${_menus_recipes} ${_menus_pictures})
