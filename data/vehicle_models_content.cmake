# The vehicle and gun models: one per vehicle type of the vehicle tables
# under models/vehicle, and the rows of each type's crew set keyed for its
# model, written by qova-model after the unit animations (whose crew rows
# they replace); their paint, track and wheel textures drawn by qova-bitmap
# under textures/Models with half-size copies in textureslr/Models.
set(_vehicle_stamp ${CMAKE_CURRENT_BINARY_DIR}/vehicle_models.stamp)
set(_vehicle_tables ${CMAKE_CURRENT_SOURCE_DIR}/base/US_VEHICLE.TXT ${CMAKE_CURRENT_SOURCE_DIR}/base/GE_VEHICLE.TXT)
file(GLOB _vehicle_anim_tables CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/base/*.azz)
list(SORT _vehicle_anim_tables)
add_custom_command(OUTPUT ${_vehicle_stamp}
  BYPRODUCTS ${QOVA_GAME_DIR}/models/vehicle/8001.dff ${QOVA_GAME_DIR}/models/vehicle/8031.dff
             ${QOVA_GAME_DIR}/models/vehicle/8061.dff ${QOVA_GAME_DIR}/models/vehicle/8091.dff
  COMMAND qova-model vehicles ${_vehicle_tables} ${_vehicle_anim_tables} ${QOVA_GAME_DIR}/models
  COMMAND ${CMAKE_COMMAND} -E touch ${_vehicle_stamp}
  DEPENDS qova-model ${_vehicle_tables} ${_vehicle_anim_tables} ${CMAKE_CURRENT_BINARY_DIR}/unit_animations.stamp
  COMMENT "Writing the vehicle models"
  VERBATIM)

# Paint with weathering, tracks with their links, wheels with tyre and hub.
set(_vehicle_textures
  "veh_us_paint|size 64 64\nfill 84 88 52\nnoise 84 88 52 10 11\nrect 70 74 42 0 31 64 33\nrect 70 74 42 31 0 33 64\n"
  "veh_ge_paint|size 64 64\nfill 168 150 96\nnoise 168 150 96 12 23\nsoft 96 104 70 20 18 14 9 0.8\nsoft 96 104 70 46 44 12 8 0.8\nrect 140 124 80 0 31 64 33\n"
  "veh_track|size 64 64\nfill 52 50 46\nnoise 52 50 46 8 5\nrect 30 29 27 0 0 64 4\nrect 30 29 27 0 16 64 20\nrect 30 29 27 0 32 64 36\nrect 30 29 27 0 48 64 52\n"
  "veh_us_wheel|size 32 32\nfill 36 36 34\ndisc 84 88 52 16 16 11\ndisc 40 40 38 16 16 4\nrect 150 150 120 14 3 18 29\n"
  "veh_ge_wheel|size 32 32\nfill 36 36 34\ndisc 168 150 96 16 16 11\ndisc 40 40 38 16 16 4\nrect 150 150 120 14 3 18 29\n")
set(_vehicle_outputs ${_vehicle_stamp})
set(_vehicle_recipes ${CMAKE_CURRENT_BINARY_DIR}/vehicle_textures)
foreach(entry ${_vehicle_textures})
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  math(EXPR from "${bar} + 1")
  string(SUBSTRING "${entry}" ${from} -1 text)
  string(REPLACE "\\n" "\n" text "${text}")
  file(CONFIGURE OUTPUT ${_vehicle_recipes}/${name}.txt CONTENT "${text}")
  set(full ${QOVA_GAME_DIR}/textures/Models/${name}.bmp)
  set(low ${QOVA_GAME_DIR}/textureslr/Models/${name}.bmp)
  add_custom_command(OUTPUT ${full} ${low}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/textures/Models ${QOVA_GAME_DIR}/textureslr/Models
    COMMAND qova-bitmap make ${_vehicle_recipes}/${name}.txt ${full} ${low}
    DEPENDS qova-bitmap ${_vehicle_recipes}/${name}.txt
    COMMENT "Drawing the vehicle texture ${name}"
    VERBATIM)
  list(APPEND _vehicle_outputs ${full} ${low})
endforeach()
add_custom_target(vehicle_models_content ALL DEPENDS ${_vehicle_outputs})
