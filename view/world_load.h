#pragma once
// The view's side of a battle's world load and unload: the water, the
// markers and the interface's per-world objects drawn around the battle's
// own world (battle/battle_world.h). The game's display seam makes them as
// the battle loads its world and deletes them as it unloads it.

// The animated water, made before the world file is read: the reader hands
// it the water surfaces.
void CreateWorldWater();
// The markers and the interface's per-world objects, once the world is
// read.
void CreateWorldObjects();
// Every object of the two above; none made deletes nothing.
void DeleteWorldObjects();

// The environment library's objects the frame reads: the settings (the
// fog) and the texture manager. Copied after the library starts and after
// each world load; copying after its shutdown forgets them.
class EnvironmentSettings;
extern EnvironmentSettings* EnvSettings;
extern void* EnvTextureManager;
void CopyEnvironmentObjects();
