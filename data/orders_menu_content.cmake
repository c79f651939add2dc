# The orders menu's and the battle message panel's pictures, in the HUD's
# palette and lettering, drawn with the HUD's recipe writer
# (_hud_picture of battle_hud_content.cmake, read before this file): the
# menu's column of nine order names, each name's lit face and, for the six
# kinds a group can lose, its greyed face, and the message window's
# parchment.
set(_hud_outputs)

# The menu, 65 x 141 (screen 50, 50 to 115, 191): nine rows from y 2, 15
# high (the last 16), each a recess with its order's name.
set(_om_rows)
set(_om_y 2)
foreach(name Assault March Caution Defend Ambush Hide Smoke Fire Deploy)
  math(EXPR _om_bottom "${_om_y} + 14")
  math(EXPR _om_text "${_om_y} + 2")
  string(APPEND _om_rows "rect 34 38 22 2 ${_om_y} 61 ${_om_bottom}\ntext 230 226 190 6 ${_om_text} 9 0 \"${name}\"\n")
  math(EXPR _om_y "${_om_y} + 15")
endforeach()
_hud_picture(orders_menu OrdersMenu/OrdersMenu.bmp [=[
size 65 141
fill 52 58 36
rect 120 128 90 0 0 65 1
rect 120 128 90 0 140 65 141
rect 120 128 90 64 0 65 141
@_om_rows@
]=])

# The lit faces (a button's pressed and mouse-over pictures) and the greyed
# ones of the kinds that follow the group's flags and the phase.
foreach(entry "Assault|Assault|1" "March|March|1" "Caution|Caution|1" "Defend|Defend|0" "Ambush|Ambush|0"
              "Hide|Hide|0" "Smoke|Smoke|1" "Fire|Fire|1" "deploy|Deploy|1")
  _hud_split("${entry}" file LABEL greyed)
  set(HEIGHT 15)
  if(file STREQUAL "deploy")
    set(HEIGHT 16)
  endif()
  _hud_picture(om_${file}_1 OrdersMenu/OM_${file}_1.bmp [=[
size 61 @HEIGHT@
fill 240 210 40
rect 34 38 22 0 0 61 1
text 34 38 22 4 2 9 0 "@LABEL@"
]=])
  if(greyed)
    _hud_picture(om_${file}_no OrdersMenu/OM_${file}_No.bmp [=[
size 61 @HEIGHT@
fill 70 74 60
text 120 122 112 4 2 9 0 "@LABEL@"
]=])
  endif()
endforeach()

# The message window, 314 x 118 (screen 710, 502 to 1024, 620): an olive
# frame around parchment for black text.
_hud_picture(message_window InGame/Message_Window.bmp [=[
size 314 118
fill 58 64 38
rect 120 128 90 0 0 314 1
rect 236 226 194 4 4 310 114
]=])

add_custom_target(orders_menu_content ALL DEPENDS ${_hud_outputs})
