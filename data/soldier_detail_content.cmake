# Pictures of the soldier detail page, drawn by qova-bitmap from recipes
# written here: the page itself, a row's statistics field, the bar blocks,
# the surrender icon, the side switches, the award-kind arrows, and the
# awards of the five armies (a large picture and a ribbon miniature each).
# The awards are our own designs: the six kinds told apart by shape and
# metal, each army by its own ribbon colours.
# Drawn with the HUD's _hud_picture and _hud_split (battle_hud_content.cmake,
# read before this file).
set(_hud_outputs)

# One shape per award kind (lines with @METAL@ and @EDGE@), large and miniature.
set(_sd_large_shapes
  "polygon @EDGE@ 68.0 62.0 78.1 86.2 104.1 88.3 84.3 105.3 90.3 130.7 68.0 117.1 45.7 130.7 51.7 105.3 31.9 88.3 57.9 86.2\npolygon @METAL@ 68.0 69.6 76.0 88.9 96.9 90.6 81.0 104.2 85.9 124.6 68.0 113.7 50.1 124.6 55.0 104.2 39.1 90.6 60.0 88.9"
  "polygon @EDGE@ 50.9 62 85.1 62 75.6 92.4 106 82.9 106 117.1 75.6 107.6 85.1 138 50.9 138 60.4 107.6 30 117.1 30 82.9 60.4 92.4\npolygon @METAL@ 54.3 69.6 81.7 69.6 74.1 93.9 98.4 86.3 98.4 113.7 74.1 106.1 81.7 130.4 54.3 130.4 61.9 106.1 37.6 113.7 37.6 86.3 61.9 93.9"
  "disc @EDGE@ 68 100 32.3\ndisc @METAL@ 68 100 27.4\npolygon @EDGE@ 68.0 82.9 72.5 93.9 84.3 94.7 75.2 102.3 78.1 113.8 68.0 107.6 57.9 113.8 60.8 102.3 51.7 94.7 63.5 93.9"
  "polygon @EDGE@ 68 62 94.6 100 68 138 41.4 100\npolygon @METAL@ 68.0 70.4 88.7 100.0 68.0 129.6 47.3 100.0"
  "polygon @EDGE@ 68.0 63.9 78.2 75.4 93.5 74.5 92.6 89.8 104.1 100.0 92.6 110.2 93.5 125.5 78.2 124.6 68.0 136.1 57.8 124.6 42.5 125.5 43.4 110.2 31.9 100.0 43.4 89.8 42.5 74.5 57.8 75.4\npolygon @METAL@ 68.0 70.4 76.0 80.7 89.0 79.0 87.3 92.0 97.6 100.0 87.3 108.0 89.0 121.0 76.0 119.3 68.0 129.6 60.0 119.3 47.0 121.0 48.7 108.0 38.4 100.0 48.7 92.0 47.0 79.0 60.0 80.7\ndisc @EDGE@ 68 100 9.5"
  "polygon @EDGE@ 37.6 65.8 98.4 65.8 98.4 105.7 68 138 37.6 105.7\npolygon @METAL@ 44.3 73.3 91.7 73.3 91.7 104.4 68.0 129.6 44.3 104.4"
)
set(_sd_mini_shapes
  "polygon @EDGE@ 7.0 9.0 8.6 12.8 12.7 13.1 9.6 15.8 10.5 19.9 7.0 17.7 3.5 19.9 4.4 15.8 1.3 13.1 5.4 12.8\npolygon @METAL@ 7.0 10.2 8.3 13.3 11.6 13.5 9.1 15.7 9.8 18.9 7.0 17.2 4.2 18.9 4.9 15.7 2.4 13.5 5.7 13.3"
  "polygon @EDGE@ 4.3 9 9.7 9 8.2 13.8 13 12.3 13 17.7 8.2 16.2 9.7 21 4.3 21 5.8 16.2 1 17.7 1 12.3 5.8 13.8\npolygon @METAL@ 4.8 10.2 9.2 10.2 8.0 14.0 11.8 12.8 11.8 17.2 8.0 16.0 9.2 19.8 4.8 19.8 6.0 16.0 2.2 17.2 2.2 12.8 6.0 14.0"
  "disc @EDGE@ 7 15 5.1\ndisc @METAL@ 7 15 4.3\npolygon @EDGE@ 7.0 12.3 7.7 14.0 9.6 14.2 8.1 15.4 8.6 17.2 7.0 16.2 5.4 17.2 5.9 15.4 4.4 14.2 6.3 14.0"
  "polygon @EDGE@ 7 9 11.2 15 7 21 2.8 15\npolygon @METAL@ 7.0 10.3 10.3 15.0 7.0 19.7 3.7 15.0"
  "polygon @EDGE@ 7.0 9.3 8.6 11.1 11.0 11.0 10.9 13.4 12.7 15.0 10.9 16.6 11.0 19.0 8.6 18.9 7.0 20.7 5.4 18.9 3.0 19.0 3.1 16.6 1.3 15.0 3.1 13.4 3.0 11.0 5.4 11.1\npolygon @METAL@ 7.0 10.3 8.3 12.0 10.3 11.7 10.0 13.7 11.7 15.0 10.0 16.3 10.3 18.3 8.3 18.0 7.0 19.7 5.7 18.0 3.7 18.3 4.0 16.3 2.3 15.0 4.0 13.7 3.7 11.7 5.7 12.0\ndisc @EDGE@ 7 15 1.5"
  "polygon @EDGE@ 2.2 9.6 11.8 9.6 11.8 15.9 7 21 2.2 15.9\npolygon @METAL@ 3.3 10.8 10.7 10.8 10.7 15.7 7.0 19.7 3.3 15.7"
)
# Metal and rim of each kind: 0 gold star, 1 green enamel cross with a silver
# rim, 2 silver medal, 3 bronze lozenge, 4 pewter eight-point star, 5 red
# enamel shield with a silver rim (the wound award).
set(_sd_metals "220 180 60|120 90 20" "50 120 80|200 200 210" "200 200 210|90 90 100" "175 110 60|90 55 25" "150 150 140|70 70 64" "150 35 40|200 200 210")
# Each army's three ribbon colours; a kind's ribbon turns them round.
set(_sd_armies "A|US|40 60 120|230 230 220|170 40 40" "BR|GB|150 30 50|30 40 90|200 170 60" "CA|CA|190 40 40|230 230 220|40 110 60" "FR|FR|40 70 160|230 230 220|200 50 50" "G|DE|25 25 25|230 230 220|180 30 30")
set(_sd_large_files
  A_MOH BR_Victoria_Cross CA_Victoria_Cross FR_Legion G_Knights_Cross
  A_DSC BR_DCM CA_DCM FR_Croix G_German_Cross
  A_Silver_Star BR_Military_Cross CA_Military_Medal FR_Comb_Cross G_Inf_Assault_Badge
  A_Bronze_Star BR_Military_Medal CA_1935_45 FR_Free_Vol G_IronCross_1
  A_Army_Comm BR_FG_Star CA_FG_Star FR_WW2_Com G_IronCross_2
  A_Purple_Heart BR_1939_45 CA_GRV FR_Wound G_Wound_Badge
)
set(_sd_mini_files
  Mini_MOH Mini_VC Mini_VC Mini_Legion Mini_KC
  Mini_DSC Mini_BR_DSM Mini_BR_DSM Mini_Croix Mini_GC
  Mini_SS Mini_Military_Cross Mini_Military_Medal Mini_Comb_Cross Mini_AB
  Mini_BS Mini_Military_Medal Mini_1939_45 Mini_Free_French Mini_IC1
  Mini_ArmyC Mini_FR_GE_Star Mini_FR_GE_Star Mini_WW2_Comm Mini_IC2
  Mini_PH Mini_1939_45 Mini_GRV Mini_WoundBar.bmp Mini_WB
)

# Each award once by file name: the miniatures some armies share are drawn
# in the colours of the first army that names them.
set(_sd_done)
foreach(kind RANGE 5)
  list(GET _sd_large_shapes ${kind} _shape)
  list(GET _sd_mini_shapes ${kind} _mini_shape)
  list(GET _sd_metals ${kind} _metal)
  _hud_split("${_metal}" METAL EDGE)
  foreach(army RANGE 4)
    list(GET _sd_armies ${army} _army)
    _hud_split("${_army}" _prefix LABEL _c0 _c1 _c2)
    set(_colours "${_c0}" "${_c1}" "${_c2}")
    math(EXPR _i "${kind} % 3")
    list(GET _colours ${_i} OUTER)
    math(EXPR _i "(${kind} + 1) % 3")
    list(GET _colours ${_i} CENTRE)
    math(EXPR _i "(${kind} + 2) % 3")
    list(GET _colours ${_i} EDGES)
    math(EXPR _at "${kind} * 5 + ${army}")
    list(GET _sd_large_files ${_at} _large)
    list(GET _sd_mini_files ${_at} _mini)
    string(CONFIGURE "${_shape}" SHAPE @ONLY)
    _hud_picture(sd_award_${_large} Medals/${_large}.bmp [=[
size 137 146
fill 52 58 36
noise 52 58 36 3 @kind@
rect 34 38 22 2 2 135 144
rect 52 58 36 4 4 133 142
rect @OUTER@ 46 6 90 58
rect @CENTRE@ 60 6 76 58
rect @EDGES@ 46 6 50 58
rect @EDGES@ 86 6 90 58
rect @EDGE@ 62 56 74 66
@SHAPE@
text 230 226 190 128 130 9 2 "@LABEL@"
]=])
    list(FIND _sd_done ${_mini} _seen)
    if(_seen EQUAL -1)
      list(APPEND _sd_done ${_mini})
      string(CONFIGURE "${_mini_shape}" SHAPE @ONLY)
      _hud_picture(sd_mini_${_mini} Medals/${_mini}.bmp [=[
size 14 21
fill 200 196 170
rect @OUTER@ 0 0 14 8
rect @CENTRE@ 5 0 9 8
rect @EDGES@ 0 0 1 8
rect @EDGES@ 13 0 14 8
@SHAPE@
]=])
    endif()
  endforeach()
endforeach()

# The bar blocks, 22 x 22: the bar shows the lower part of its block.
foreach(block "Blue|60 100 200|120 160 240" "Green|50 140 60|110 200 110" "Red|170 40 40|230 100 90")
  _hud_split("${block}" _name DARK LIGHT)
  _hud_picture(sd_block_${_name} Gizmos/${_name}_Block.bmp [=[
size 22 22
gradient @LIGHT@ @DARK@ 0 0 0 22
rect 34 38 22 0 0 22 1
]=])
endforeach()
_hud_picture(sd_surrender_icon Gizmos/Surrender_Icon.bmp [=[
size 22 22
fill 120 124 110
rect 90 70 40 5 3 7 20
rect 245 245 240 7 3 18 11
rect 34 38 22 0 21 22 22
]=])

# The side switches' lit faces, 50 x 49 (the page shows them unlit).
foreach(side "0|ALLIES|70 100 60" "1|AXIS|90 96 104")
  _hud_split("${side}" _n LABEL COLOUR)
  _hud_picture(sd_side_${_n} Gizmos/Side_Selection_${_n}.bmp [=[
size 50 49
fill 230 226 190
rect @COLOUR@ 3 3 47 46
disc 230 226 190 25 20 9
disc @COLOUR@ 25 20 6
text 230 226 190 25 33 9 1 "@LABEL@"
]=])
endforeach()

# The award-kind arrows pressed, 35 x 28 (the page shows them at rest).
_hud_picture(sd_arrow_l Gizmos/Scroll_Arrow_L.bmp [=[
size 35 28
fill 34 38 22
rect 200 204 180 1 1 34 27
rect 86 96 56 3 3 32 25
polygon 230 226 190 9 14 24 6 24 22
]=])
_hud_picture(sd_arrow_r Gizmos/Scroll_Arrow_R.bmp [=[
size 35 28
fill 34 38 22
rect 200 204 180 1 1 34 27
rect 86 96 56 3 3 32 25
polygon 230 226 190 26 14 11 6 11 22
]=])

# A row, 560 x 29: the insignia and weapon recess, seven bar sockets
# (health, then the six attributes), three dark statistics cells and the
# awards ribbon rack.
set(SOCKETS "")
foreach(x 123 149 175 201 227 253 279)
  math(EXPR _r "${x} + 22")
  string(APPEND SOCKETS "rect 34 38 22 {${x} - 1} 2 {${_r} + 1} 26\nrect 90 96 70 ${x} 3 ${_r} 25\n")
endforeach()
_hud_picture(sd_stats_field SoldierDetail/Stats_Field.bmp [=[
size 560 29
fill 200 196 170
rect 120 128 90 0 0 560 1
rect 120 128 90 0 28 560 29
rect 170 166 140 2 4 15 24
rect 220 216 190 16 10 121 27
@SOCKETS@rect 34 38 22 326 5 366 25
rect 34 38 22 374 5 414 25
rect 34 38 22 422 5 462 25
rect 120 128 90 453 2 555 27
rect 176 172 146 454 3 554 26
]=])

# The page, 1024 x 768: the award panel on the left with the key of the
# bar columns' short captions and colours under it, the rows' captions over
# the middle, the side switches, the icon grid and the group panel on the
# right, and the back arrow at rest.
set(COLUMNS "")
foreach(column "257|NAME" "348|HP" "374|CC" "400|EX" "426|MK" "452|S3" "478|S4" "504|WH" "560|MEN" "608|VEH" "656|GUNS" "718|AWARDS")
  _hud_split("${column}" _x _label)
  string(APPEND COLUMNS "text 230 226 190 ${_x} 232 9 1 \"${_label}\"\n")
endforeach()
_hud_picture(sd_page SoldierDetail/Soldier_Detail_QOVA.bmp [=[
size 1024 768
gradient 40 45 26 74 82 50 512 0 512 768
text 230 232 214 512 60 64 1 "SOLDIER DETAIL"
rect 200 204 180 112 140 912 143
rect 200 204 180 20 225 178 440
rect 34 38 22 22 227 176 438
text 230 226 190 99 232 10 1 "AWARD"
rect 200 196 170 30 376 70 396
rect 200 204 180 63 399 137 429
rect 86 96 56 65 401 98 427
polygon 200 204 180 73 414 88 406 88 422
rect 86 96 56 102 401 135 427
polygon 200 204 180 128 414 113 406 113 422
@COLUMNS@rect 200 204 180 20 450 178 652
rect 34 38 22 22 452 176 650
text 230 226 190 99 458 10 1 "THE BARS"
text 230 226 190 30 478 9 0 "HP"
text 230 226 190 72 478 9 0 "HEALTH"
text 230 226 190 30 492 9 0 "CC"
text 230 226 190 72 492 9 0 "CLOSE COMBAT"
text 230 226 190 30 506 9 0 "EX"
text 230 226 190 72 506 9 0 "EXPERIENCE"
text 230 226 190 30 520 9 0 "MK"
text 230 226 190 72 520 9 0 "MARKSMANSHIP"
text 230 226 190 30 534 9 0 "S3, S4"
text 230 226 190 72 534 9 0 "OTHER SKILLS"
text 230 226 190 30 548 9 0 "WH"
text 230 226 190 72 548 9 0 "WEAPON HANDLING"
text 230 226 190 30 572 9 0 "AFTER THE BATTLE:"
rect 120 160 240 30 590 44 602
text 230 226 190 52 590 9 0 "RAISED"
rect 230 100 90 30 608 44 620
text 230 226 190 52 608 9 0 "LOWERED"
rect 110 200 110 30 626 44 638
text 230 226 190 52 626 9 0 "UNCHANGED"
rect 34 38 22 210 248 778 627
rect 200 204 180 798 178 852 231
rect 90 96 70 800 180 850 229
text 200 204 180 825 200 9 1 "ALLIES"
rect 200 204 180 866 178 920 231
rect 90 96 70 868 180 918 229
text 200 204 180 893 200 9 1 "AXIS"
rect 34 38 22 798 246 966 422
rect 200 204 180 798 454 966 616
rect 230 226 190 800 456 964 614
text 34 38 22 803 468 8 0 "MEN"
rect 120 128 90 803 484 962 485
rect 200 204 180 979 494 1008 572
rect 86 96 56 981 496 1006 532
polygon 200 204 180 993 504 985 524 1001 524
rect 86 96 56 981 534 1006 570
polygon 200 204 180 993 562 985 542 1001 542
polygon 150 154 130 269 686 299 665 299 677 351 677 351 696 299 696 299 708
]=])

add_custom_target(soldier_detail_content ALL DEPENDS ${_hud_outputs})
