# The overlay map's and the jump map's pictures. Each world's top-down
# pictures, "Editor/<world>.bmp" (512 x 512) and "JumpMaps/<world>_jump.bmp"
# (256 x 256), are drawn by qova-world from the world file itself, so they
# match its land; the frames, victory-location symbols, group dots, camera
# arrow and territory box are drawn by qova-bitmap from recipes written here.
# Allied blue, Axis red and neutral grey, as the territory shows the sides.
# The pictures go through the HUD's recipe function (battle_hud_content.cmake,
# read before this file), its output list started afresh for this target.
set(_hud_outputs)
set(_maps_outputs)

# The world pictures: every world of the demo installation, and the test
# worlds when the tests (the test field also when the benchmarks) are built.
set(_map_worlds village crossroads rivercrossing "St Clair" "Vire River")
if(QOVA_TESTS)
  list(APPEND _map_worlds crossroads_nobuildings rivercrossing_nobuildings)
endif()
if(QOVA_TESTS OR QOVA_BENCH)
  list(APPEND _map_worlds battle_field)
endif()
foreach(world ${_map_worlds})
  set(wld "${QOVA_GAME_DIR}/models/world/${world}.wld")
  set(editor "${QOVA_GAME_DIR}/menus/Editor/${world}.bmp")
  set(jump "${QOVA_GAME_DIR}/menus/JumpMaps/${world}_jump.bmp")
  add_custom_command(OUTPUT ${editor} ${jump}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QOVA_GAME_DIR}/menus/Editor ${QOVA_GAME_DIR}/menus/JumpMaps
    COMMAND qova-world map ${wld} ${editor} ${jump} --elements ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt
    DEPENDS qova-world ${wld} ${CMAKE_CURRENT_SOURCE_DIR}/base/3d_elements.txt
    COMMENT "Drawing the map pictures of ${world}.wld"
    VERBATIM)
  list(APPEND _maps_outputs ${editor} ${jump})
endforeach()

# The frames: olive, a light inner edge round the picture's place.
_hud_picture(map_frame Common/mapframe.bmp [=[
size 550 550
fill 52 58 36
noise 52 58 36 4 83
rect 120 128 90 0 0 550 2
rect 120 128 90 0 548 550 550
rect 120 128 90 0 0 2 550
rect 120 128 90 548 0 550 550
rect 200 196 170 6 6 544 544
rect 0 0 0 8 8 542 542
]=])
_hud_picture(jump_frame Common/jmapframe.bmp [=[
size 200 200
fill 52 58 36
rect 120 128 90 0 0 200 2
rect 120 128 90 0 198 200 200
rect 120 128 90 0 0 2 200
rect 120 128 90 198 0 200 200
rect 200 196 170 8 8 192 192
rect 0 0 0 10 10 190 190
]=])

# Victory locations: a flag badge in the holder's colour, the major ones
# larger with a second ring.
foreach(entry "Allied|50 90 210" "Axis|200 40 40" "Neutral|150 150 140")
  _hud_split("${entry}" holder COLOUR)
  _hud_picture(vl_${holder}_minor Gizmos/${holder}_VL_Minor.bmp [=[
size 15 15
fill 20 20 16
disc @COLOUR@ 7.5 7.5 6.5
rect 240 236 220 5 3 6 12
polygon 240 236 220 6 3 11 5 6 7
]=])
  _hud_picture(vl_${holder}_major Gizmos/${holder}_VL_Major.bmp [=[
size 23 23
fill 20 20 16
disc 240 236 220 11.5 11.5 11
disc @COLOUR@ 11.5 11.5 9.5
rect 240 236 220 8 5 10 18
polygon 240 236 220 10 5 17 8 10 11
]=])
endforeach()

# The jump map's group dots (black is see-through).
foreach(entry "Blue|60 110 255" "Red|230 40 40" "Yellow|250 230 40")
  _hud_split("${entry}" dot COLOUR)
  _hud_picture(dot_${dot} Gizmos/${dot}_Dot.bmp [=[
size 4 4
fill @COLOUR@
]=])
endforeach()

# The camera arrow: its tip at the top-right corner, the quad's (0, 0).
_hud_picture(camera_arrow Gizmos/Camera_Arrow1.bmp [=[
size 16 16
fill 0 0 0
line 255 240 120 2 14 12 4 2.5
polygon 255 240 120 16 0 7 1 15 9
]=])

# The territory box, coloured by the side at each draw.
_hud_picture(territory_box Editor/whitebox.bmp [=[
size 8 8
fill 255 255 255
]=])

add_custom_target(battle_maps_content ALL DEPENDS ${_maps_outputs} ${_hud_outputs})
add_dependencies(battle_maps_content world_content)
if(QOVA_TESTS OR QOVA_BENCH)
  add_dependencies(battle_maps_content battle_field_world)
endif()
