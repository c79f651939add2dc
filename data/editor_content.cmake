# Pictures of the scenario editor, drawn by qova-bitmap from the recipes in
# data/recipes/editor in the menus' palette and lettering: the editor's
# screen and the briefing text page, and the pressed pictures of the side
# switches, the map tools, the support steppers and the file buttons.
set(_editor_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/editor)
set(_editor_pictures
  "editor_screen|menus/Editor/Editor_Screen_QOVA.bmp"
  "briefing_txt|menus/Common/Briefing_Txt_QOVA.bmp"
  "allied_select|menus/Gizmos/Allied_Select.bmp"
  "axis_select|menus/Gizmos/Axis_Select.bmp"
  "vl_a1|menus/Gizmos/VL_A1.bmp"
  "vl_a2|menus/Gizmos/VL_A2.bmp"
  "vl_x1|menus/Gizmos/VL_X1.bmp"
  "vl_x2|menus/Gizmos/VL_X2.bmp"
  "vl_n1|menus/Gizmos/VL_N1.bmp"
  "vl_n2|menus/Gizmos/VL_N2.bmp"
  "editor_plus|menus/Gizmos/Editor_Plus.bmp"
  "editor_minus|menus/Gizmos/Editor_Minus.bmp"
  "editor_arrow_up|menus/Gizmos/Editor_Arrow_Up.bmp"
  "editor_arrow_down|menus/Gizmos/Editor_Arrow_Down.bmp"
  "editor_save|menus/Gizmos/Editor_Save.bmp"
  "editor_exit|menus/Gizmos/Editor_Exit.bmp")
qova_bitmap_pictures(editor_content ${_editor_recipes} ${_editor_pictures})
