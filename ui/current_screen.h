#pragma once
// The number of the screen now shown.

// Set by the screens of the id table when they are built (5 multiplayer
// choice, 6 host lobby, 7 join lobby, 8 scenario selection, 9 briefing
// text, 10 map screen, 11 strategic map, 12 task forces, 13 in battle,
// 14 debriefing) and never cleared: while a screen outside the table (the
// main menu, the options, the start-up sequence, the message window) is up,
// the last id stays. 0 until the first of them opens.
extern int CurrentScreenId;

// Screen ids the input and the in-battle interface act on.
constexpr int InBattleScreenId = 13;
constexpr int MapScreenId = 10;
