# The weather globe: its model under models/world (an open globe round the
# eye) and its twelve rain and twelve snow textures, each with its mask,
# under textures/weatherGlobe, with half-size copies under
# textureslr/weatherGlobe.
set(_weather_recipes ${CMAKE_CURRENT_SOURCE_DIR}/recipes/weather)
set(_weather_outputs)
set(_globe_model ${QOVA_GAME_DIR}/models/world/weather_globe_rain_0.dff)
add_custom_command(OUTPUT ${_globe_model}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/models/world
  COMMAND qova-model model ${_weather_recipes}/weather_globe.txt ${_globe_model}
  DEPENDS qova-model ${_weather_recipes}/weather_globe.txt
  COMMENT "Writing the weather globe's model"
  VERBATIM)
list(APPEND _weather_outputs ${_globe_model})
set(_full ${QOVA_GAME_DIR}/textures/weatherGlobe)
set(_low ${QOVA_GAME_DIR}/textureslr/weatherGlobe)
foreach(kind rain snow)
  foreach(g RANGE 11)
    set(outs ${_full}/globe_${kind}_${g}.bmp ${_full}/globe_${kind}_${g}Mask.bmp
             ${_low}/globe_${kind}_${g}.bmp ${_low}/globe_${kind}_${g}Mask.bmp)
    add_custom_command(OUTPUT ${outs}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_full} ${_low}
      COMMAND qova-bitmap frames ${_weather_recipes}/globe_${kind}.txt 1
        ${_full}/globe_${kind}_${g}.bmp ${_low}/globe_${kind}_${g}.bmp g=${g}
      DEPENDS qova-bitmap ${_weather_recipes}/globe_${kind}.txt
      COMMENT "Drawing the weather globe's texture globe_${kind}_${g}"
      VERBATIM)
    list(APPEND _weather_outputs ${outs})
  endforeach()
endforeach()
add_custom_target(weather_content ALL DEPENDS ${_weather_outputs})
