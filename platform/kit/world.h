#pragma once
// The world: the clumps, lights and cameras drawn together, inside a box of
// 3000 x 3000 x 3000 units by default (from the origin up).
#include <cstdint>
#include <vector>

#include "kit/math.h"

namespace kit {

class Camera;
class Clump;
class Light;

// World flags (as geometry flags): 0x08 prelit colours are used, 0x20
// lighting is on.
constexpr uint32_t kWorldPrelit = 0x08;
constexpr uint32_t kWorldLight = 0x20;

class World {
public:
    // The box (0, 0, 0) to (3000, 3000, 3000).
    static World* Create();
    static World* Create(const BBox& box);
    // Takes every clump, light and camera out (none is destroyed).
    static void Destroy(World* world);

    BBox box;
    uint32_t flags = kWorldPrelit | kWorldLight;
    std::vector<Clump*> clumps;    // in the order added
    std::vector<Light*> lights;
    std::vector<Camera*> cameras;

    // A clump, light or camera is in at most one world; adding moves it.
    World* AddClump(Clump* c);
    World* RemoveClump(Clump* c);
    World* AddLight(Light* l);
    World* RemoveLight(Light* l);
    World* AddCamera(Camera* c);
    World* RemoveCamera(Camera* c);

private:
    World() = default;
};

}  // namespace kit
