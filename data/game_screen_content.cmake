# Pictures of the scenario selection, drawn by qova-bitmap from the recipes
# in data/recipes/game_screen in the menus' palette and lettering: the
# background with every caption, the list's and the fields' frames and the
# resting buttons, and the lit gadgets of "Gizmos".
set(_game_screen_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/game_screen)
set(_game_screen_pictures
  "scenario_selection|menus/GameScreen/Scenario_Selection_QOVA.bmp"
  "ss_allies|menus/Gizmos/SS_Allies.bmp"
  "ss_axis|menus/Gizmos/SS_Axis.bmp"
  "blue_check|menus/Gizmos/Blue_Check_1.bmp"
  "green_check|menus/Gizmos/Green_Check_1.bmp"
  "realism_0|menus/Gizmos/Realism_0.bmp"
  "realism_25|menus/Gizmos/Realism_25.bmp"
  "realism_50|menus/Gizmos/Realism_50.bmp"
  "realism_75|menus/Gizmos/Realism_75.bmp"
  "realism_100|menus/Gizmos/Realism_100.bmp"
  "next_button|menus/Gizmos/Next_Button.bmp"
  "scroll_up|menus/Gizmos/Scroll_Arrow_Up.bmp"
  "scroll_down|menus/Gizmos/Scroll_Arrow_Down.bmp"
  "timer_15|menus/Gizmos/Timer_15.bmp"
  "timer_30|menus/Gizmos/Timer_30.bmp"
  "timer_45|menus/Gizmos/Timer_45.bmp"
  "timer_open|menus/Gizmos/Timer_Open.bmp"
  "map_view_tab|menus/Gizmos/Map_View_Tab.bmp"
  "mission_battle|menus/Gizmos/Mission_Battle.bmp"
  "mission_operation|menus/Gizmos/Mission_Operation.bmp"
  "mission_campaign|menus/Gizmos/Mission_Campaign.bmp"
  "save_1|menus/Gizmos/Save_1.bmp")
qova_bitmap_pictures(game_screen_content ${_game_screen_recipes} ${_game_screen_pictures})
