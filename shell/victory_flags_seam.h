#pragma once
// Points the victory flags at the battle's locations and running flag, the
// computer player's ownership map, the movement grid and the battle events.
void InstallVictoryFlagsSeam();
