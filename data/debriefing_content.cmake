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

# The ten result films by side and outcome, written by qova-video: six
# seconds of the outcome's word over footage the game rendered of a demo
# world (the Allied films over the crossroads battle's US platoon and its
# Sherman, the Axis ones over the river crossing; kept in
# data/recipes/views, made by scripts/make-views.sh), tinted in the
# side's colours, with a swell of sound. They are the screen's size, so
# the film, drawn at its own size in the centre, fills the screen.
set(_films)
set(_views ${CMAKE_CURRENT_SOURCE_DIR}/recipes/views)
foreach(_film
    "AMMDefeat|MAJOR DEFEAT|30,46,28|70,96,52|platoon_glide"
    "AMDefeat|MINOR DEFEAT|30,46,28|70,96,52|platoon_glide"
    "AMDraw|DRAW|30,46,28|70,96,52|platoon_glide"
    "AMVictory|MINOR VICTORY|30,46,28|70,96,52|platoon_glide"
    "AMMVictory|MAJOR VICTORY|30,46,28|70,96,52|platoon_glide"
    "GEMDefeat|MAJOR DEFEAT|40,42,48|104,108,118|river_glide"
    "GEDefeat|MINOR DEFEAT|40,42,48|104,108,118|river_glide"
    "GEDraw|DRAW|40,42,48|104,108,118|river_glide"
    "GEVictory|MINOR VICTORY|40,42,48|104,108,118|river_glide"
    "GEMVictory|MAJOR VICTORY|40,42,48|104,108,118|river_glide")
  string(REPLACE "|" ";" _parts "${_film}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _word)
  list(GET _parts 2 _from)
  list(GET _parts 3 _to)
  list(GET _parts 4 _footage)
  set(_out ${QOVA_GAME_DIR}/Videos/${_name}.avi)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/Videos
    COMMAND qova-video --size 1024x768 --rate 15 --frames 90 --font ${QOVA_DEJAVU_DIR}/DejaVuSans-Bold.ttf
      --title ${_word} --colours ${_from},${_to} --footage ${_views}/${_footage}.avi ${_out}
    DEPENDS qova-video ${QOVA_DEJAVU_DIR}/DejaVuSans-Bold.ttf ${_views}/${_footage}.avi
    COMMENT "Writing the result film Videos/${_name}.avi"
    VERBATIM)
  list(APPEND _films ${_out})
endforeach()
add_custom_target(result_films ALL DEPENDS ${_films})
