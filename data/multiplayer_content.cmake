# Pictures of the multiplayer choice and the lobbies, drawn by qova-bitmap from the recipes
# in data/recipes/multiplayer in the menus' palette and lettering.
set(_multiplayer_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/multiplayer)
set(_multiplayer_pictures
  "multiplayer|menus/Multiplayer/Multiplayer_QOVA.bmp"
  "join|menus/Multiplayer/Join.bmp"
  "lobby_host|menus/Multiplayer/Multiplayer_Host_QOVA.bmp"
  "lobby_join|menus/Multiplayer/Multiplayer_Join_QOVA.bmp")
# Its Next button is the scenario selection's (game_screen_content.cmake).
qova_bitmap_pictures(multiplayer_content ${_multiplayer_recipes} ${_multiplayer_pictures})
