#pragma once
// The path finder's debug lines in the game: the environment's smaller line
// batch, for the units the console's path display mode picks.
void InstallPathDebugLines();
