#pragma once
// The battle's world load and unload: the world file through the
// environment library and the per-battle presentation objects.
#include <string>

// Loads the world at a game path (".wld"); callers unload a previous world
// first. A file that cannot be read leaves an empty battlefield.
void LoadWorld(const char* path);
// The reverse of LoadWorld; runs UnloadEnvironment even with no world.
// Returns its result.
bool UnloadWorld();
// The last loaded world's path without its extension.
const std::string& WorldPath();

// Set by LoadWorld, cleared by UnloadWorld.
bool WorldLoaded();
// A test reports a world loaded without loading one, so that the battle
// part of the tick runs.
void SetWorldLoadedForTest(bool loaded);

// The environment library's objects the frame reads: the settings (the
// fog) and the texture manager. Copied after the library starts and after
// each world load; copying after its shutdown forgets them.
class EnvironmentSettings;
extern EnvironmentSettings* EnvSettings;
extern void* EnvTextureManager;
void CopyEnvironmentObjects();
