#pragma once
// The battle's world: the world file read through the environment library
// (land, heights, terrain elements) and the buildings made from it, whose
// damage both machines share. Unloading it clears what the battle had in
// flight over it: rounds, tracers and their dirt, smoke. What is drawn
// around it (water, markers, the interface's per-world objects) the
// display seam makes and deletes with it; a windowless run makes none.
#include <string>

// Loads the world at a game path (".wld"); callers unload a previous world
// first. A file that cannot be read leaves an empty battlefield.
void LoadBattleWorld(const char* path);
// The reverse of LoadBattleWorld; runs UnloadEnvironment even with no
// world. Returns its result.
bool UnloadBattleWorld();

// Set by LoadBattleWorld, cleared by UnloadBattleWorld.
bool WorldLoaded();
// The last loaded world's path without its extension.
const std::string& WorldPath();
// A test reports a world loaded without loading one, so that the battle
// part of the tick runs.
void SetWorldLoadedForTest(bool loaded);
