# The trees of the demo worlds: every kind the tuning file names written by
# qova-model under models/trees in five levels ("<name>_<0-4>.dff"), and the
# textures the kinds share drawn by qova-bitmap from data/recipes/trees into
# textures/Trees, with their masks and half-size copies in textureslr/Trees.
set(_tree_stamp ${CMAKE_CURRENT_BINARY_DIR}/tree_models.stamp)
set(_tree_tuning ${CMAKE_CURRENT_SOURCE_DIR}/base/MINI_DATA.TXT)
add_custom_command(OUTPUT ${_tree_stamp}
  COMMAND qova-model trees ${_tree_tuning} ${QOVA_GAME_DIR}/models
  COMMAND ${CMAKE_COMMAND} -E touch ${_tree_stamp}
  DEPENDS qova-model ${_tree_tuning}
  COMMENT "Writing the tree models"
  VERBATIM)
set(_tree_outputs ${_tree_stamp})
file(GLOB _tree_recipes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/recipes/trees/*.txt)
foreach(recipe ${_tree_recipes})
  get_filename_component(name ${recipe} NAME_WE)
  set(full ${QOVA_GAME_DIR}/textures/Trees/${name}.bmp)
  set(low ${QOVA_GAME_DIR}/textureslr/Trees/${name}.bmp)
  add_custom_command(OUTPUT ${full} ${low}
    BYPRODUCTS ${QOVA_GAME_DIR}/textures/Trees/${name}Mask.bmp ${QOVA_GAME_DIR}/textureslr/Trees/${name}Mask.bmp
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textures/Trees ${QOVA_GAME_DIR}/textureslr/Trees
    COMMAND qova-bitmap make ${recipe} ${full} ${low}
    DEPENDS qova-bitmap ${recipe}
    COMMENT "Drawing the tree texture ${name}"
    VERBATIM)
  list(APPEND _tree_outputs ${full} ${low})
endforeach()
add_custom_target(trees_content ALL DEPENDS ${_tree_outputs})
