// The kit world the camera draws.
#include "shell/kit_world.h"

#include "environment/clump.h"
#include "kit/kit.h"
#include "view/camera.h"

namespace {
// Keeps the one world pointer and passes it to the clump code whenever it changes, so the two stay
// in step. WorldRemoveCamera has an effect only while the world exists, so it must run before
// WorldDestroy.
kit::World* g_world = nullptr;
}

bool WorldCreate() {
    kit::BBox box;
    box.inf = {0, 0, 0};
    box.sup = {3000, 3000, 3000};
    g_world = kit::World::Create(box);
    if (!g_world) return false;
    kit::Camera* camera = KitCamera();
    // A camera without a frame is left out; creation still succeeds.
    if (camera && camera->frame) g_world->AddCamera(camera);
    g_world->flags &= ~kit::kWorldPrelit;
    SetClumpWorld(g_world);
    return true;
}

bool WorldExists() { return g_world != nullptr; }
void WorldRemoveCamera() {
    if (g_world && KitCamera()) g_world->RemoveCamera(KitCamera());
}
void WorldDestroy() {
    if (g_world) kit::World::Destroy(g_world);
    g_world = nullptr;
    SetClumpWorld(nullptr);
}
kit::World* KitWorld() { return g_world; }

// The world held before is not destroyed, only replaced.
void UseWorldForTest(kit::World* world) {
    g_world = world;
    SetClumpWorld(world);
}
