# Pictures of the task-force selection, drawn by qova-bitmap from the
# recipes in data/recipes/task_force in the menus' palette and lettering:
# the background with both list frames, their captions, the details box
# and the points box, the lit buttons, and the armies' flags (each army's
# colours and initial).
set(_task_force_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/task_force)
set(_task_force_pictures
  "task_force_selection|menus/TaskForce/Task_Force_Selection_QOVA.bmp"
  "revert_button|menus/Gizmos/Revert_Button.bmp"
  "next_disabled|menus/Gizmos/Next_Disabled.bmp"
  "scroll_up_2|menus/Gizmos/Scroll_Arrow_Up_2.bmp"
  "scroll_down_2|menus/Gizmos/Scroll_Arrow_Down_2.bmp"
  "us_flag|menus/Gizmos/US_Flag.bmp"
  "british_flag|menus/Gizmos/British_Flag.bmp"
  "canadien_flag|menus/Gizmos/Canadien_Flag.bmp"
  "french_flag|menus/Gizmos/French_Flag.bmp"
  "german_flag|menus/Gizmos/German_Flag.bmp")
qova_bitmap_pictures(task_force_content ${_task_force_recipes} ${_task_force_pictures})
