# The in-battle HUD panel's pictures, drawn by qova-bitmap from recipes
# written here: the strip, its control and support buttons, the group
# monitors (frame, status lights, order icons, warning, soldier lights,
# selector), the soldier slots (button, morale and health bars, the 56
# rank insignia, grenade, smoke and special-weapon icons, ammunition types,
# selection frame), one weapon picture per display code of the demo data
# bases and one group icon per icon number and side. One palette: olive
# panels, parchment for black text, US olive green and German field grey.
set(_hud_recipes ${CMAKE_CURRENT_BINARY_DIR}/battle_hud_recipes)
set(_hud_outputs)

# Writes the recipe text (with @VAR@ taken from the caller) and draws it
# into menus/TARGET.
function(_hud_picture name target text)
  string(CONFIGURE "${text}" recipe @ONLY)
  set(recipe_file ${_hud_recipes}/${name}.txt)
  file(CONFIGURE OUTPUT ${recipe_file} CONTENT "${recipe}\n" @ONLY)
  set(out ${QOVA_GAME_DIR}/menus/${target})
  qova_bitmap_picture(${recipe_file} ${out})
  set(_hud_outputs ${_hud_outputs} ${out} PARENT_SCOPE)
endfunction()

# Splits "A|B|C" into the named variables of the caller.
function(_hud_split entry)
  string(REPLACE "|" ";" parts "${entry}")
  set(i 0)
  foreach(name ${ARGN})
    list(GET parts ${i} value)
    set(${name} "${value}" PARENT_SCOPE)
    math(EXPR i "${i} + 1")
  endforeach()
endfunction()

# The strip, 1024 x 149 (screen y 619 to 768): monitors on the left, a
# parchment column for the caption, clock and weather, the battle-control
# buttons' resting faces, the support buttons' disabled faces, and the
# soldier slots' recess on the right.
_hud_picture(strip InGame/InGameScreen.bmp [=[
size 1024 149
fill 52 58 36
noise 52 58 36 4 79
rect 120 128 90 0 0 1024 2
rect 34 38 22 3 7 440 147
rect 34 38 22 584 7 1022 147
rect 200 196 170 444 7 580 78
rect 120 128 90 444 78 580 79
rect 120 128 90 452 80 572 113
rect 86 96 56 453 81 481 112
polygon 220 220 200 461 88 475 96 461 104
rect 86 96 56 483 81 511 112
rect 200 204 180 488 86 506 107
rect 86 96 56 489 87 505 106
rect 86 96 56 513 81 541 112
rect 220 220 200 519 86 535 107
rect 120 128 90 522 91 532 92
rect 120 128 90 522 95 532 96
rect 120 128 90 522 99 530 100
rect 86 96 56 543 81 571 112
rect 140 110 70 550 86 552 108
rect 220 220 200 552 86 566 96
rect 70 74 60 458 116 567 148
text 120 128 90 476 126 8 1 "AIR"
text 120 128 90 511 126 8 1 "ART"
text 120 128 90 548 126 8 1 "NAV"
]=])

# The control buttons' pressed or on faces.
_hud_picture(surrender Gizmos/Surrender_h.bmp [=[
size 30 33
fill 200 204 180
rect 90 70 40 7 5 9 28
rect 255 255 255 9 5 24 16
rect 34 38 22 9 15 24 16
]=])
_hud_picture(start Gizmos/Start_1.bmp [=[
size 30 33
fill 200 204 180
polygon 40 110 40 9 8 23 16 9 24
]=])
_hud_picture(jumpmap Gizmos/JumpMap_1.bmp [=[
size 30 33
fill 200 204 180
rect 34 38 22 5 5 25 27
rect 120 150 90 6 6 24 26
disc 220 60 50 15 16 3
]=])
_hud_picture(brief Gizmos/View_Brief.bmp [=[
size 30 33
fill 200 204 180
rect 255 255 255 6 5 22 27
rect 34 38 22 9 10 19 11
rect 34 38 22 9 14 19 15
rect 34 38 22 9 18 17 19
]=])
foreach(support "Air|AIR" "Artillery|ART" "Naval|NAV")
  _hud_split("${support}" kind LABEL)
  _hud_picture(support_${kind} Gizmos/Support_${kind}_g.bmp [=[
size 37 32
fill 86 96 56
rect 200 204 180 1 1 36 31
rect 86 96 56 3 3 34 29
text 230 226 190 18 9 9 1 "@LABEL@"
]=])
endforeach()

# Group monitors.
_hud_picture(group_monitor InGame/Group_Monitor.bmp [=[
size 83 31
fill 200 196 170
rect 34 38 22 0 0 83 1
rect 34 38 22 0 30 83 31
rect 34 38 22 82 0 83 31
rect 70 74 60 38 12 83 31
]=])
_hud_picture(selector InGame/Selector.bmp [=[
size 38 31
fill 0 0 0
rect 240 210 40 0 0 38 2
rect 240 210 40 0 29 38 31
rect 240 210 40 0 0 2 31
rect 240 210 40 36 0 38 31
]=])
foreach(light "g|60 170 60" "y|220 200 40" "b|40 80 200" "r|200 40 40" "w|235 235 235")
  _hud_split("${light}" letter COLOUR)
  _hud_picture(status_${letter} Gizmos/status_light_${letter}.bmp [=[
size 45 10
fill 34 38 22
rect @COLOUR@ 2 2 43 8
]=])
endforeach()
foreach(light "green|60 170 60" "orange|230 140 40" "red|200 40 40" "black|10 10 10")
  _hud_split("${light}" name COLOUR)
  _hud_picture(ind_${name} Gizmos/${name}_ind.bmp [=[
size 6 6
fill 120 128 90
rect @COLOUR@ 1 1 5 5
]=])
endforeach()
_hud_picture(order_assault Gizmos/assault_icon.bmp [=[
size 22 9
fill 34 38 22
polygon 230 226 190 3 1 8 4 3 7 4 4
polygon 230 226 190 10 1 15 4 10 7 11 4
polygon 230 226 190 17 1 21 4 17 7 18 4
]=])
_hud_picture(order_march Gizmos/march_icon.bmp [=[
size 22 9
fill 34 38 22
rect 230 226 190 3 4 15 5
polygon 230 226 190 15 1 20 4 15 8
]=])
_hud_picture(order_caution Gizmos/caution_icon.bmp [=[
size 22 9
fill 34 38 22
rect 220 200 40 3 4 5 5
rect 220 200 40 7 4 9 5
rect 220 200 40 11 4 13 5
polygon 220 200 40 15 1 20 4 15 8
]=])
_hud_picture(order_defend Gizmos/defend_icon.bmp [=[
size 22 9
fill 34 38 22
polygon 120 160 220 7 1 15 1 15 5 11 8 7 5
]=])
_hud_picture(order_fire Gizmos/fire_icon.bmp [=[
size 22 9
fill 34 38 22
ring 220 60 50 11 4 2 4
rect 220 60 50 10 0 12 9
rect 220 60 50 6 3 16 5
]=])
_hud_picture(order_smoke Gizmos/smoke_icon.bmp [=[
size 22 9
fill 34 38 22
disc 190 190 190 8 5 3
disc 200 200 200 12 4 3
disc 180 180 180 15 6 2
]=])
_hud_picture(warning Gizmos/Warning_1.bmp [=[
size 22 9
fill 220 40 30
rect 255 230 60 10 1 12 6
rect 255 230 60 10 7 12 8
]=])

# Soldier slots.
_hud_picture(soldier_monitor InGame/Soldier_Monitor.bmp [=[
size 105 43
fill 200 196 170
rect 34 38 22 0 0 105 1
rect 34 38 22 104 0 105 43
rect 70 74 60 0 9 105 19
rect 70 74 60 0 34 105 43
rect 34 38 22 0 42 105 43
]=])
_hud_picture(soldier_selection InGame/Soldier_Selection.bmp [=[
size 111 49
fill 0 0 0
rect 240 210 40 0 0 111 2
rect 240 210 40 0 47 111 49
rect 240 210 40 0 0 2 49
rect 240 210 40 109 0 111 49
]=])
# Morale from steady (dark blue, full) to worst (red, short).
set(_morale "D-blue|30 50 150|48" "L-blue|80 130 220|42" "D-green|30 120 40|36" "L-green|110 190 90|30"
            "yellow|220 200 40|22" "orange|230 140 40|14" "red|200 40 40|7")
foreach(bar ${_morale})
  _hud_split("${bar}" name COLOUR LENGTH)
  _hud_picture(morale_${name} Gizmos/${name}_M.bmp [=[
size 50 10
fill 34 38 22
rect @COLOUR@ 1 2 @LENGTH@ 8
]=])
endforeach()
foreach(bar "green|60 170 60|38" "orange|230 140 40|26" "red|200 40 40|14" "black|10 10 10|38")
  _hud_split("${bar}" name COLOUR LENGTH)
  _hud_picture(health_${name} Gizmos/${name}_health.bmp [=[
size 39 10
fill 120 128 90
rect @COLOUR@ 1 2 @LENGTH@ 8
]=])
endforeach()

# Rank insignia, 9 x 18: the army's colour, one to five chevrons for the
# ranks up to master sergeant, one to three gold bars for the officers.
set(_sets "us|70 100 60" "br|110 90 60" "cn|90 80 50" "fr|40 60 120" "h|90 96 104" "ss|30 30 30" "fj|100 110 130")
set(_ranks pvt cpl sgt ssgt msgt 2lt 1lt cpt)
foreach(set ${_sets})
  _hud_split("${set}" army COLOUR)
  set(rank 0)
  foreach(rank_name ${_ranks})
    set(MARKS "")
    if(rank LESS 5)
      math(EXPR stripes "${rank} + 1")
      foreach(s RANGE 1 ${stripes})
        math(EXPR top "${s} * 3")
        math(EXPR mid "${top} + 2")
        string(APPEND MARKS "polygon 230 226 190 1 ${mid} 4 ${top} 8 ${mid} 8 {${mid} + 1} 4 {${top} + 1} 1 {${mid} + 1}\n")
      endforeach()
    else()
      math(EXPR bars "${rank} - 4")
      foreach(s RANGE 1 ${bars})
        math(EXPR top "${s} * 5 - 2")
        math(EXPR bottom "${top} + 3")
        string(APPEND MARKS "rect 230 190 60 2 ${top} 7 ${bottom}\n")
      endforeach()
    endif()
    _hud_picture(rank_${army}_${rank_name} Ranks/${army}_${rank_name}.bmp [=[
size 9 18
fill @COLOUR@
@MARKS@]=])
    math(EXPR rank "${rank} + 1")
  endforeach()
endforeach()

_hud_picture(us_grenade Gizmos/US_Grenade.bmp [=[
size 22 9
fill 70 74 60
disc 70 100 60 11 5 3
rect 150 150 150 10 0 12 2
]=])
_hud_picture(ge_grenade Gizmos/GE_Grenade.bmp [=[
size 22 9
fill 70 74 60
rect 140 110 70 3 4 14 5
rect 90 96 104 14 2 19 7
]=])
_hud_picture(smoke_grenade Gizmos/Smoke_Grenade.bmp [=[
size 16 9
fill 70 74 60
rect 190 190 190 5 1 11 8
rect 34 38 22 5 3 11 4
]=])
_hud_picture(panzerfaust Gizmos/Panzerfaust.bmp [=[
size 26 9
fill 70 74 60
rect 120 110 80 2 4 18 5
polygon 90 96 104 17 2 24 4 24 5 17 7
]=])
foreach(ammo "AP|200 60 50" "HE|220 150 40" "HT|140 80 200" "SK|120 160 60" "SC|190 190 190")
  _hud_split("${ammo}" LABEL COLOUR)
  _hud_picture(ammo_${LABEL} Gizmos/${LABEL}.bmp [=[
size 14 9
fill @COLOUR@
text 20 20 20 7 0 8 1 "@LABEL@"
]=])
endforeach()

# The width of LABEL in thousandths of the font's size, a little over the
# font's own advances, so a label said to fit does.
function(_hud_label_width label out)
  set(width 0)
  string(LENGTH "${label}" count)
  set(i 0)
  while(i LESS count)
    string(SUBSTRING "${label}" ${i} 1 c)
    if(c MATCHES "[ .,:;'!|-]|[iIjJlft]")
      math(EXPR width "${width} + 400")
    elseif(c MATCHES "[mMwW]")
      math(EXPR width "${width} + 1000")
    elseif(c MATCHES "[A-Z]")
      math(EXPR width "${width} + 800")
    else()
      math(EXPR width "${width} + 660")
    endif()
    math(EXPR i "${i} + 1")
  endwhile()
  set(${out} ${width} PARENT_SCOPE)
endfunction()

# One weapon picture per display code (field 4 of a weapon row) of the
# demo weapon files: a plain outline and the weapon's name, whole. A name
# too long for the 75 pixels beside the outline at size 8 gets the whole
# picture without the outline, at the largest size that fits (7 or more).
foreach(file US_WEAPONS GE_WEAPONS)
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/base/${file}.TXT _rows)
  list(REMOVE_AT _rows 0 1 2)
  foreach(row ${_rows})
    string(REPLACE "\t" ";" fields "${row}")
    list(LENGTH fields count)
    if(count LESS 5)
      continue()
    endif()
    list(GET fields 0 LABEL)
    list(GET fields 4 code)
    string(REPLACE "\"" "" LABEL "${LABEL}")
    _hud_label_width("${LABEL}" _width)
    if(_width EQUAL 0)
      set(_width 1)
    endif()
    math(EXPR TEXT_SIZE "75000 / ${_width}")
    if(TEXT_SIZE GREATER_EQUAL 8)
      set(OUTLINE "rect 60 56 40 3 6 24 8\npolygon 110 80 50 3 6 10 6 10 11 3 12\nrect 60 56 40 12 8 14 11")
      set(TEXT_X 28)
      if(TEXT_SIZE GREATER 9)
        set(TEXT_SIZE 9)
      endif()
    else()
      set(OUTLINE "")
      set(TEXT_X 3)
      math(EXPR TEXT_SIZE "99000 / ${_width}")
      if(TEXT_SIZE GREATER 9)
        set(TEXT_SIZE 9)
      elseif(TEXT_SIZE LESS 7)
        set(TEXT_SIZE 7)
      endif()
    endif()
    math(EXPR TEXT_Y "(15 - ${TEXT_SIZE}) / 2")
    _hud_picture(gun_${code} Guns/${code}.bmp [=[
size 105 15
fill 200 196 170
@OUTLINE@
text 34 38 22 @TEXT_X@ @TEXT_Y@ @TEXT_SIZE@ 0 "@LABEL@"
]=])
  endforeach()
endforeach()

# One group icon per icon number and side, 38 x 31: the side's colour and
# a symbol for the group type's category (icons 1-7 of the demo groups:
# rifles, machine gun, anti-tank team, mortar, tank, anti-tank gun, HQ).
set(_symbols
  "rect 230 226 190 6 6 32 25\nrect @SIDE@ 8 8 30 23\nline 230 226 190 8 8 30 23 2\nline 230 226 190 30 8 8 23 2"
  "rect 230 226 190 6 6 32 25\nrect @SIDE@ 8 8 30 23\nline 230 226 190 8 8 30 23 2\nline 230 226 190 30 8 8 23 2\ndisc 230 226 190 19 15 4"
  "rect 230 226 190 6 6 32 25\nrect @SIDE@ 8 8 30 23\nline 230 226 190 8 8 30 23 2\nline 230 226 190 30 8 8 23 2\nline 220 60 50 10 22 28 9 3"
  "rect 230 226 190 6 6 32 25\nrect @SIDE@ 8 8 30 23\nline 230 226 190 8 8 30 23 2\nline 230 226 190 30 8 8 23 2\nring 230 226 190 19 15 4 6"
  "rect 230 226 190 4 6 34 25\nrect @SIDE@ 6 8 32 23\nring 230 226 190 19 15 7 9"
  "rect 230 226 190 6 6 32 25\nrect @SIDE@ 8 8 30 23\nline 230 226 190 10 21 28 10 3\ndisc 230 226 190 13 19 3"
  "rect 230 226 190 10 4 12 28\nrect 230 226 190 12 4 30 15")
foreach(side "US|70 100 60" "GE|90 96 104")
  _hud_split("${side}" folder SIDE)
  set(icon 1)
  foreach(symbol ${_symbols})
    string(CONFIGURE "${symbol}" SYMBOL @ONLY)
    _hud_picture(icon_${folder}_${icon} ${folder}GroupIcons/${icon}.bmp [=[
size 38 31
fill @SIDE@
rect 34 38 22 0 0 38 1
rect 34 38 22 0 30 38 31
@SYMBOL@
]=])
    math(EXPR icon "${icon} + 1")
  endforeach()
endforeach()

add_custom_target(battle_hud_content ALL DEPENDS ${_hud_outputs})
