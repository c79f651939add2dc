# The demo installation's sounds, made by qova-sound: the music and ambience
# loops of "Data\Music", the interface and battle sounds of "Data\Effects"
# and the voice lines of "Data\Effects\Voice\<folder>". Each set is made
# again only when its recipe (or the tool) changes.
set(_sound_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/sound)
set(_sound_sets
  "music|${QOVA_GAME_DIR}/data/Music|make"
  "effects|${QOVA_GAME_DIR}/data/Effects|make"
  "voices|${QOVA_GAME_DIR}/data/Effects/Voice|voices")
set(_sound_outputs)
foreach(entry ${_sound_sets})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 recipe)
  list(GET parts 1 out_dir)
  list(GET parts 2 command)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/sound_${recipe}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND qova-sound ${command} ${_sound_recipes}/${recipe}.txt ${out_dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS qova-sound ${_sound_recipes}/${recipe}.txt
    COMMENT "Making the ${recipe} sounds"
    VERBATIM)
  list(APPEND _sound_outputs ${stamp})
endforeach()
add_custom_target(sound_content ALL DEPENDS ${_sound_outputs})
