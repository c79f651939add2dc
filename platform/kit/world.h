#pragma once
// The world: the clumps, lights and cameras drawn together, inside a box of
// 3000 x 3000 x 3000 units by default.
#include <vector>

#include "kit/math.h"

namespace kit {

class Camera;
class Clump;
class Light;

class World {
public:
    // A box of 3000 units a side, centred on the origin.
    static World* Create();
    static World* Create(const BBox& box);
    // Takes every clump, light and camera out (none is destroyed).
    static void Destroy(World* world);

    BBox box;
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
