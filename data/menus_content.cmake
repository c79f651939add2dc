# Pictures of the menus, drawn by qova-bitmap from the recipes in
# data/recipes/menus in the menus' one palette and lettering: the three
# message windows, the splash picture of the start-up sequence, the main
# menu and the options screen with their buttons, lamps and steppers (held
# down).
set(_menus_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/menus)
set(_menus_pictures
  "ok_window|menus/Common/OK_Window_QOVA.bmp"
  "cancel_window|menus/Common/Cancel_Window_QOVA.bmp"
  "plain_window|menus/Common/Plain_Window_QOVA.bmp"
  "splash1|menus/Logos/Splash1.bmp"
  "main_screen|menus/MainMenu/Main_Screen_QOVA.bmp"
  "green_button|menus/Gizmos/Green_Button.bmp"
  "blue_button|menus/Gizmos/Blue_Button.bmp"
  "grey_button|menus/Gizmos/Grey_Button.bmp"
  "yellow_button|menus/Gizmos/Yellow_Button.bmp"
  "red_button|menus/Gizmos/Red_Button.bmp"
  "options_screen|menus/Options/OptionsScreen_QOVA.bmp"
  "minus_down|menus/Gizmos/Minus_Down.bmp"
  "plus_down|menus/Gizmos/Plus_Down.bmp"
  "on_button|menus/Gizmos/On_Button.bmp"
  "green_button_1|menus/Gizmos/Green_Button_1.bmp"
  "back_arrow|menus/Gizmos/Back_Arrow.bmp")
qova_bitmap_pictures(menus_content ${_menus_recipes} ${_menus_pictures})
