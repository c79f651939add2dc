#pragma once
// Points the victory flags at the battle's locations and the computer
// player's ownership map.
void InstallVictoryFlagsSeam();
