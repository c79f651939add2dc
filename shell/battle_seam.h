#pragma once
// The battle life cycle's seam in the game: the world, camera, input
// controller, battle clock, the presentation's per-battle objects and the
// computer player.
void InstallBattleLifeCycleSeam();
