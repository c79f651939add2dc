# The demo battles, operations and campaign, written as text in data/game:
# installed under "game\" (the default victory texts under "Data\Base\"),
# with the empty save folders, then checked by qova-campaign against the
# installation, so the build fails on a file the game would not take or one
# naming a world, group type or file the installation lacks.
set(_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/game)
set(_game_outputs)
set(_game_checked)
foreach(f battles/village.btl battles/stclair.btl battles/vireriver.btl battles/crossroads.btl
          battles/rivercrossing.btl battles/default.ext
          operations/stclair_to_vire.op operations/village.op campaigns/normandy.cpn)
  set(out ${QOVA_GAME_DIR}/game/${f})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_game_sources}/${f} ${out}
    DEPENDS ${_game_sources}/${f}
    COMMENT "Copying game/${f}"
    VERBATIM)
  list(APPEND _game_outputs ${out})
  if(NOT f MATCHES "\\.ext$")
    list(APPEND _game_checked ${out})
  endif()
endforeach()
set(_victory_text ${QOVA_GAME_DIR}/data/base/VictoryText.txt)
add_custom_command(OUTPUT ${_victory_text}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_game_sources}/VictoryText.txt ${_victory_text}
  DEPENDS ${_game_sources}/VictoryText.txt
  COMMENT "Copying data/base/VictoryText.txt"
  VERBATIM)
list(APPEND _game_outputs ${_victory_text})

set(_game_checked_stamp ${CMAKE_CURRENT_BINARY_DIR}/game_content_checked)
add_custom_command(OUTPUT ${_game_checked_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/game/save/custombattles
    ${QOVA_GAME_DIR}/game/save/operations ${QOVA_GAME_DIR}/game/save/campaigns
  COMMAND qova-campaign check --installed --install ${QOVA_GAME_DIR} ${_game_checked}
  COMMAND ${CMAKE_COMMAND} -E touch ${_game_checked_stamp}
  DEPENDS qova-campaign ${_game_outputs} game_data world_content
    "${QOVA_GAME_DIR}/models/world/St Clair.wld" "${QOVA_GAME_DIR}/models/world/Vire River.wld"
  COMMENT "Checking the demo battles, operations and campaign"
  VERBATIM)
add_custom_target(game_content ALL DEPENDS ${_game_checked_stamp})
