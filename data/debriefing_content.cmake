# The debriefing and the result films. Pictures drawn by qova-bitmap from
# the recipes in data/recipes/debriefing in the menus' palette: the page
# with its row captions and text frame, the ten result pictures (the
# outcome's name over the side's colour) and the page's buttons.
set(_debriefing_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/debriefing)
set(_debriefing_pictures
  "debrief_screen|menus/Debriefing/Debrief_Screen_QOVA.bmp"
  "camp_ops_plate|menus/Gizmos/Camp_Ops_Plate.bmp"
  "next_battle_ds|menus/Gizmos/Next_Battle_DS.bmp"
  "save_game_ds|menus/Gizmos/Save_Game_DS.bmp"
  "to_sd|menus/Gizmos/To_SD.bmp"
  "to_ms|menus/Gizmos/To_MS.bmp"
  "view_video_on|menus/Gizmos/View_Video_On.bmp")
foreach(_side Allied Axis)
  string(TOLOWER ${_side} _lower)
  foreach(_outcome Major_Defeat Minor_Defeat Draw Minor_Victory Major_Victory)
    string(TOLOWER ${_outcome} _o)
    list(APPEND _debriefing_pictures "${_lower}_${_o}|menus/Debriefing/${_side}_${_outcome}.bmp")
  endforeach()
endforeach()
qova_bitmap_pictures(debriefing_content ${_debriefing_recipes} ${_debriefing_pictures})

# The ten result films by side and outcome, written by qova-video: three
# small seconds of the side's colours with the outcome's word and a swell
# of sound.
set(_films)
foreach(_film
    "AMMDefeat|MAJOR DEFEAT|30,46,28|70,96,52"
    "AMDefeat|MINOR DEFEAT|30,46,28|70,96,52"
    "AMDraw|DRAW|30,46,28|70,96,52"
    "AMVictory|MINOR VICTORY|30,46,28|70,96,52"
    "AMMVictory|MAJOR VICTORY|30,46,28|70,96,52"
    "GEMDefeat|MAJOR DEFEAT|40,42,48|104,108,118"
    "GEDefeat|MINOR DEFEAT|40,42,48|104,108,118"
    "GEDraw|DRAW|40,42,48|104,108,118"
    "GEVictory|MINOR VICTORY|40,42,48|104,108,118"
    "GEMVictory|MAJOR VICTORY|40,42,48|104,108,118")
  string(REPLACE "|" ";" _parts "${_film}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _word)
  list(GET _parts 2 _from)
  list(GET _parts 3 _to)
  set(_out ${QOVA_GAME_DIR}/Videos/${_name}.avi)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/Videos
    COMMAND qova-video --size 320x240 --frames 90 --font ${QOVA_DEJAVU_DIR}/DejaVuSans-Bold.ttf
      --title ${_word} --colours ${_from},${_to} ${_out}
    DEPENDS qova-video ${QOVA_DEJAVU_DIR}/DejaVuSans-Bold.ttf
    COMMENT "Writing the result film Videos/${_name}.avi"
    VERBATIM)
  list(APPEND _films ${_out})
endforeach()
add_custom_target(result_films ALL DEPENDS ${_films})
