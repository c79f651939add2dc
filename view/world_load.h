#pragma once
// The view's side of a battle's world load and unload: the water, the
// markers and the interface's per-world objects, made around the battle's
// own world (battle/battle_world.h), which it loads and unloads.
#include "battle/battle_world.h"

// Loads the world at a game path (".wld") with the view's per-world
// objects; callers unload a previous world first. A file that cannot be
// read leaves an empty battlefield.
void LoadWorld(const char* path);
// The reverse of LoadWorld; runs UnloadEnvironment even with no world.
// Returns its result.
bool UnloadWorld();

// The environment library's objects the frame reads: the settings (the
// fog) and the texture manager. Copied after the library starts and after
// each world load; copying after its shutdown forgets them.
class EnvironmentSettings;
extern EnvironmentSettings* EnvSettings;
extern void* EnvTextureManager;
void CopyEnvironmentObjects();
