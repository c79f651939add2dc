# Pictures of the strategic map and the map view, drawn by qova-bitmap from
# the recipes in data/recipes/strategic in the menus' palette: the theatre
# map with its place dots and caption box, the current-battle and result
# markers (black for transparent), the pressed briefing button and the map
# view's briefing strip.
set(_strategic_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/strategic)
set(_strategic_pictures
  "strat_screen|menus/Strategic/Strat_Screen.bmp"
  "current_marker|menus/Gizmos/Current_Marker.bmp"
  "allied_marker|menus/Gizmos/Allied_Marker.bmp"
  "draw_marker|menus/Gizmos/Draw_Marker.bmp"
  "axis_marker|menus/Gizmos/Axis_Marker.bmp"
  "editor_button|menus/Gizmos/Editor_But_1.bmp"
  "map_screen|menus/MapScreen/Map_Screen.bmp")
qova_bitmap_pictures(strategic_content ${_strategic_recipes} ${_strategic_pictures})
