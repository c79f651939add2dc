#pragma once
// The kit world the camera draws: empty from start-up to shutdown.
namespace kit { class World; }

bool WorldCreate();  // adds the camera, records the world in it
bool WorldExists();
void WorldRemoveCamera();
void WorldDestroy();
// Null before WorldCreate and after WorldDestroy.
kit::World* KitWorld();

// Tests draw their own world (kept by the test; null ends that).
void UseWorldForTest(kit::World* world);
